#include "shell/gtk/x11_centring.hpp"

#include <gdk/x11/gdkx.h>

#include <algorithm>

namespace tovel::shell::gtk::x11_centring {
namespace {

void onMapped(GtkWidget* widget, gpointer) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!GDK_IS_X11_SURFACE(surface)) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  // The surface has no size yet when it is first mapped; the window's own default size is what it opens at.
  int width = 0, height = 0;
  gtk_window_get_default_size(GTK_WINDOW(widget), &width, &height);
  if (width <= 0 || height <= 0) {
    // A dialog has no default size: its natural size is what it opens at.
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, nullptr, &height, nullptr, nullptr);
  }
  width = std::max(width, gdk_surface_get_width(surface));
  height = std::max(height, gdk_surface_get_height(surface));
  const int x = area.x + std::max(0, (area.width - width) / 2);
  const int y = area.y + std::max(0, (area.height - height) / 2);
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), x, y);
}

}  // namespace

void centreWhenMapped(GtkWindow* window) { g_signal_connect(window, "map", G_CALLBACK(onMapped), nullptr); }

}  // namespace tovel::shell::gtk::x11_centring
