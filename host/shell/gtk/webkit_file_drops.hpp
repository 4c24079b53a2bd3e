// Workaround for WebKitGTK 2.50: a file dragged onto the web view reaches the page without the file
// (its drag data hold only a link to it, with no files and no "Files" type), so a picture dropped on
// the window did nothing. The window takes drags that carry files itself and replays them to the page
// as drag events whose data hold the file. Remove this namespace once WebKitGTK gives the files of a
// drop from outside back to the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace tovel::shell::gtk::webkit_file_drops {

// Takes file drags over `window` before its web view does and replays them into `view`'s page.
void forward(GtkWindow* window, WebKitWebView* view);

}  // namespace tovel::shell::gtk::webkit_file_drops
