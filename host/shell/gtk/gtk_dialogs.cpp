// Save and message dialogs, the caller window and outside addresses.
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/x11_placement.hpp"

namespace tovel::shell::gtk {
namespace {

struct SaveChoice {
  GtkFileChooserNative* chooser;
  std::function<void(std::expected<std::string, std::string>)> done;
};

void onSaveAnswered(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* choice = static_cast<SaveChoice*>(data);
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      g_autofree char* local = g_file_get_path(file);
      if (local) path = local;
      g_object_unref(file);
    }
  }
  choice->done(path);
  g_object_unref(choice->chooser);
  delete choice;
}

struct MessageChoice {
  std::function<void(std::expected<int, std::string>)> done;
  int buttons;
  int cancelButton;
};

void onMessageAnswered(GtkDialog* dialog, int response, gpointer data) {
  auto* choice = static_cast<MessageChoice*>(data);
  int index = response;
  if (response < 0 || response >= choice->buttons) index = choice->cancelButton >= 0 ? choice->cancelButton : -1;
  choice->done(index);
  gtk_window_destroy(GTK_WINDOW(dialog));
  delete choice;
}

bool isVisibleOnScreen(GtkWindow* window) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window))) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface && GDK_IS_TOPLEVEL(surface) &&
      (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED)) {
    return false;
  }
  return true;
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
    WindowEntry* parent = options.parent ? findWindow(options.parent) : nullptr;
    if (!parent) {
      // Application-modal: bring the application's window forward first.
      if (WindowEntry* front = activeWindow()) gtk_window_present(front->window);
    }
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        options.title.c_str(), parent ? parent->window : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_create_folders(fileChooser, options.canCreateFolders);
    gtk_file_chooser_set_current_name(fileChooser, options.defaultName.c_str());
    if (!options.fileType.extensions.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, options.fileType.name.c_str());
      for (const auto& extension : options.fileType.extensions) {
        gtk_file_filter_add_suffix(filter, extension.c_str());
      }
      gtk_file_chooser_add_filter(fileChooser, filter);
      gtk_file_chooser_set_filter(fileChooser, filter);
      g_object_unref(filter);
    }
    auto* choice = new SaveChoice{chooser, [done](Answer a) { done(std::move(a)); }};
    g_signal_connect(chooser, "response", G_CALLBACK(onSaveAnswered), choice);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
  if (!answer) return std::unexpected(answer.error());
  return *answer;
}

std::expected<int, std::string> GtkShell::messageDialog(const MessageDialogOptions& options) {
  using Answer = std::expected<int, std::string>;
  auto answer = awaitOnMain<Answer>([this, options](std::function<void(Answer)> done) {
    WindowEntry* parent = options.parent ? findWindow(options.parent) : nullptr;
    if (!parent) {
      if (WindowEntry* front = activeWindow()) gtk_window_present(front->window);
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent ? parent->window : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_NONE, "%s", options.message.c_str());
    if (!options.detail.empty()) {
      gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", options.detail.c_str());
    }
    for (std::size_t i = 0; i < options.buttons.size(); ++i) {
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.buttons[i].c_str(), static_cast<int>(i));
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), options.defaultButton);
    auto* choice = new MessageChoice{[done](Answer a) { done(std::move(a)); },
                                     static_cast<int>(options.buttons.size()), options.cancelButton};
    g_signal_connect(dialog, "response", G_CALLBACK(onMessageAnswered), choice);
    centreOnScreenWhenMapped(GTK_WINDOW(dialog));
    gtk_window_present(GTK_WINDOW(dialog));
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
