// Workaround for X11: GTK 4 cannot place a window, and an X server without a window manager (as
// under Xvfb) or one that does not centre leaves new windows at its top left corner, while the main
// window and its dialogs must open centred. Remove this namespace when GTK gains a way to ask for a
// window's position, or when the shell no longer runs on X11 (Wayland compositors place windows
// themselves and ignore any request).
#pragma once

#include <gtk/gtk.h>

namespace tovel::shell::gtk::x11_centring {

// Moves `window` to the centre of its monitor when it is mapped; does nothing off X11.
void centreWhenMapped(GtkWindow* window);

}  // namespace tovel::shell::gtk::x11_centring
