/*
 * Builds each dialog, connects its "response" signal to the caller's callback and only then shows
 * it, so the functions return before the user has answered. File choosers and message dialogs
 * differ in ownership: a native chooser is kept alive by a reference inside its own response
 * handler, while a message dialog is a toplevel window that GTK holds until the handler destroys
 * it.
 */
#include "shell/gtk/gtk48_dialogs.hpp"

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/x11_centring.hpp"

// Every widget used here is deprecated from 4.10 on, which is why this file exists.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tovel::shell::gtk::gtk48_dialogs {
namespace {

// Shows `chooser` modally and keeps it until it answers; `answered` gets it and whether the user
// accepted a choice.
void showUntilAnswered(Ref<GtkFileChooserNative> chooser, std::function<void(GtkFileChooser*, bool)> answered) {
  // Taken before `chooser` is moved into the handler, which leaves it null. From then on the
  // dialog owns the handler and the handler owns the dialog; this cycle keeps it alive until the
  // response breaks it.
  GtkFileChooserNative* dialog = chooser.get();
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  connectSignal<void(GtkNativeDialog*, int)>(
      dialog, "response",
      [keep = std::move(chooser), answered = std::move(answered)](GtkNativeDialog* shown, int response) mutable {
        // The dialog, and this handler with it, may go once the reference is given up: nothing of the
        // handler is used after that.
        const auto lastReference = std::move(keep);
        // `lastReference` is a local, so it is given up only after `answered` returns, and `shown`
        // stays valid while the choice is read.
        answered(GTK_FILE_CHOOSER(shown), response == GTK_RESPONSE_ACCEPT);
      });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Empty for null and for a file that has no local path. The path is copied into the string before
// g_autofree releases it.
std::string localPath(GFile* file) {
  if (!file) return {};
  g_autofree char* path = g_file_get_path(file);
  return path ? path : "";
}

}  // namespace

void chooseSavePath(GtkWindow* parent, const SaveDialogOptions& options, std::function<void(std::string)> done) {
  auto chooser = adopt(gtk_file_chooser_native_new(options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                   nullptr, nullptr));
  GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(chooser.get());
  gtk_file_chooser_set_create_folders(fileChooser, options.canCreateFolders);
  gtk_file_chooser_set_current_name(fileChooser, options.defaultName.c_str());
  // Without extensions no filter is added, so files of every type are shown.
  if (!options.fileType.extensions.empty()) {
    auto filter = adopt(gtk_file_filter_new());
    gtk_file_filter_set_name(filter.get(), options.fileType.name.c_str());
    for (const auto& extension : options.fileType.extensions) gtk_file_filter_add_suffix(filter.get(), extension.c_str());
    gtk_file_chooser_add_filter(fileChooser, filter.get());
    // Adding only offers the filter; this selects it. The chooser holds references of its own, so
    // ours may go at the end of the block.
    gtk_file_chooser_set_filter(fileChooser, filter.get());
  }
  showUntilAnswered(std::move(chooser), [done = std::move(done)](GtkFileChooser* answered, bool accepted) {
    // Cancelling and accepting a file without a local path both give "". The adopted GFile lives
    // until localPath has returned.
    done(accepted ? localPath(adopt(gtk_file_chooser_get_file(answered)).get()) : std::string());
  });
}

void chooseFiles(GtkWindow* parent, bool several, std::function<void(std::optional<std::vector<std::string>>)> done) {
  auto chooser = adopt(gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser.get()), several);
  showUntilAnswered(std::move(chooser), [done = std::move(done)](GtkFileChooser* answered, bool accepted) {
    // Cancelling gives nullopt, while an accepted choice with no local paths gives an empty list.
    if (!accepted) return done(std::nullopt);
    const auto files = adopt(gtk_file_chooser_get_files(answered));
    std::vector<std::string> paths;
    for (guint i = 0, count = g_list_model_get_n_items(files.get()); i < count; ++i) {
      // g_list_model_get_item hands over a reference for each item, which has to be given up here.
      const auto file = adopt(G_FILE(g_list_model_get_item(files.get(), i)));
      if (auto path = localPath(file.get()); !path.empty()) paths.push_back(std::move(path));
    }
    done(std::move(paths));
  });
}

void askWithButtons(GtkWindow* parent, const MessageDialogOptions& options, std::function<void(int)> done) {
  // The "%s" keeps a percent sign in the message from being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                             options.message.c_str());
  if (!options.detail.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", options.detail.c_str());
  }
  for (std::size_t i = 0; i < options.buttons.size(); ++i) {
    // The button's index is its response id. GTK's own ids are negative, so the two cannot
    // collide.
    gtk_dialog_add_button(GTK_DIALOG(dialog), options.buttons[i].c_str(), static_cast<int>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), options.defaultButton);
  // Captured as a copy, since `options` is only a reference and may be gone when the user answers.
  const int count = static_cast<int>(options.buttons.size());
  connectSignal<void(GtkDialog*, int)>(dialog, "response", [done = std::move(done), count](GtkDialog* shown, int response) {
    // With three buttons, 2 passes through, while closing the window sends
    // GTK_RESPONSE_DELETE_EVENT (-4), which becomes -1.
    done(response >= 0 && response < count ? response : -1);
    gtk_window_destroy(GTK_WINDOW(shown));
  });
  x11_centring::centreWhenMapped(GTK_WINDOW(dialog));
  gtk_window_present(GTK_WINDOW(dialog));
}

void confirm(GtkWindow* parent, const char* text, std::function<void(bool)> done) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s", text);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  connectSignal<void(GtkDialog*, int)>(dialog, "response", [done = std::move(done)](GtkDialog* shown, int response) {
    // Closing the box without a button is not GTK_RESPONSE_OK either, so it counts as Cancel.
    done(response == GTK_RESPONSE_OK);
    // A response does not close the dialog by itself; without this it would stay on screen and
    // keep blocking its parent.
    gtk_window_destroy(GTK_WINDOW(shown));
  });
  x11_centring::centreWhenMapped(GTK_WINDOW(dialog));  // the main window is centred, so this is over it
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace tovel::shell::gtk::gtk48_dialogs

G_GNUC_END_IGNORE_DEPRECATIONS
