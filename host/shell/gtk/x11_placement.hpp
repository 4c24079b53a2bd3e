// Centring a window on its screen. GTK 4 has no window positions; window managers usually centre or
// place new windows themselves, but a bare X server (no window manager) leaves them at the corner.
#pragma once

#include <gtk/gtk.h>

namespace tovel::shell::gtk {

void centreOnScreenWhenMapped(GtkWindow* window);

}  // namespace tovel::shell::gtk
