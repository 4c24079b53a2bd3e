// Workaround for GTK 4.8: it has neither GtkFileDialog nor GtkAlertDialog (both came with 4.10), so
// the shell's dialogs are built here on GtkFileChooserNative and GtkMessageDialog, which 4.10
// deprecates. Remove this namespace once the oldest GTK the application supports is 4.10: each
// function maps onto gtk_file_dialog_save, gtk_file_dialog_open_multiple / gtk_file_dialog_open, or
// gtk_alert_dialog_choose. Main thread only; every `done` runs once, on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace tovel::shell::gtk::gtk48_dialogs {

// A modal save dialog on `parent` (none: application-modal). `done` gets the chosen path, or an empty
// path when the user cancelled.
void chooseSavePath(GtkWindow* parent, const SaveDialogOptions& options, std::function<void(std::string)> done);

// A modal open dialog on `parent` for one or several files of any type. `done` gets the chosen paths,
// or nothing when the user cancelled.
void chooseFiles(GtkWindow* parent, bool several, std::function<void(std::optional<std::vector<std::string>>)> done);

// A modal message with the given buttons. `done` gets the index of the pressed button, or -1 when
// the dialog was closed without one.
void askWithButtons(GtkWindow* parent, const MessageDialogOptions& options, std::function<void(int)> done);

// The page's confirm box: the text with the toolkit's own OK and Cancel. `done` gets true for OK.
void confirm(GtkWindow* parent, const char* text, std::function<void(bool)> done);

}  // namespace tovel::shell::gtk::gtk48_dialogs
