// A small window that drags one file when a press moves over its label, as a file manager does; the
// host's end-to-end test drags from it onto the main window.
//   tovel-test-drag-source PATH
#include <gtk/gtk.h>

namespace {

const char* draggedPath = nullptr;

GdkContentProvider* onPrepare(GtkDragSource*, double, double, gpointer) {
  GFile* file = g_file_new_for_path(draggedPath);
  GdkFileList* list = gdk_file_list_new_from_array(&file, 1);
  GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
  g_boxed_free(GDK_TYPE_FILE_LIST, list);
  g_object_unref(file);
  return provider;
}

void onActivate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "tovel-drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
  GtkWidget* label = gtk_label_new("drag");
  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  g_signal_connect(source, "prepare", G_CALLBACK(onPrepare), nullptr);
  gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
  gtk_window_set_child(GTK_WINDOW(window), label);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  draggedPath = argv[1];
  GtkApplication* app = gtk_application_new("io.tovel.TestDragSource", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), nullptr);
  char* arguments[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(app), 1, arguments);
  g_object_unref(app);
  return status;
}
