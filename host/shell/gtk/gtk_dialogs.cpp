// Save and message dialogs, the caller window and outside addresses.
#include "shell/gtk/gtk48_dialogs.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace tovel::shell::gtk {
namespace {

bool isVisibleOnScreen(GtkWindow* window) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window))) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface && GDK_IS_TOPLEVEL(surface) &&
      (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED)) {
    return false;
  }
  return true;
}

// The window a dialog is attached to. Without one the dialog runs application-modal, so the
// application's window is brought to the front first.
GtkWindow* parentForDialog(GtkShell& shell, WindowId id) {
  if (WindowEntry* parent = id ? shell.findWindow(id) : nullptr) return parent->window;
  if (WindowEntry* front = shell.activeWindow()) gtk_window_present(front->window);
  return nullptr;
}

}  // namespace

std::optional<CallerWindow> GtkShell::callerWindow(const CallContext& context) {
  if (context.window == 0) return std::nullopt;
  auto found = awaitOnMain<std::optional<CallerWindow>>(
      [this, id = context.window](std::function<void(std::optional<CallerWindow>)> done) {
        WindowEntry* entry = findWindow(id);
        if (!entry) return done(std::nullopt);
        done(CallerWindow{id, isVisibleOnScreen(entry->window)});
      });
  return found ? *found : std::nullopt;
}

std::expected<std::string, std::string> GtkShell::saveDialog(const SaveDialogOptions& options) {
  if (auto answer = testHooks_.nextSaveAnswer(options)) return *answer;
  using Answer = std::expected<std::string, std::string>;
  auto answer = awaitOnMain<Answer>([this, options](std::function<void(Answer)> done) {
    gtk48_dialogs::chooseSavePath(parentForDialog(*this, options.parent), options,
                                  [done = std::move(done)](std::string path) { done(std::move(path)); });
  });
  if (!answer) return std::unexpected(answer.error());
  return *answer;
}

std::expected<int, std::string> GtkShell::messageDialog(const MessageDialogOptions& options) {
  if (auto answer = testHooks_.nextMessageAnswer(options)) return *answer;
  using Answer = std::expected<int, std::string>;
  auto answer = awaitOnMain<Answer>([this, options](std::function<void(Answer)> done) {
    gtk48_dialogs::askWithButtons(parentForDialog(*this, options.parent), options,
                                  [done = std::move(done), cancel = options.cancelButton](int pressed) {
                                    // Closed without a button: the named cancel button, if any.
                                    done(pressed >= 0 ? pressed : (cancel >= 0 ? cancel : -1));
                                  });
  });
  if (!answer) return std::unexpected(answer.error());
  return *answer;
}

void GtkShell::openExternal(const std::string& address) {
  postToMain([address] {
    // The system's default handler for the address's scheme, normally the browser.
    g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace tovel::shell::gtk
