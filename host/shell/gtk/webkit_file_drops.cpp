#include "shell/gtk/webkit_file_drops.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "shell/gtk/gobject.hpp"

namespace tovel::shell::gtk::webkit_file_drops {
namespace {

// The page's drop handling answers drag events whose data carry files; over the window the carried
// file is a placeholder, since the page reads a file only on the drop.
constexpr const char* kReplay = R"JS(((kind, name, type, data) => {
  const carry = new DataTransfer();
  const bytes = data === null ? [] : [Uint8Array.from(atob(data), (c) => c.charCodeAt(0))];
  carry.items.add(new File(bytes, name, { type }));
  document.body.dispatchEvent(new DragEvent(kind, { dataTransfer: carry, bubbles: true, cancelable: true }));
}))JS";

void replay(WebKitWebView* view, const char* kind, const nlohmann::json& name, const nlohmann::json& type,
            const nlohmann::json& data) {
  // A file name need not be UTF-8: such bytes become replacement characters.
  const auto text = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  const std::string script =
      std::string(kReplay) + "(\"" + kind + "\", " + text(name) + ", " + text(type) + ", " + text(data) + ")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The first file of the drop, as the page takes only one: its name, type and bytes in base64.
bool replayDrop(WebKitWebView* view, const GValue* value) {
  GSList* files = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(value)));
  if (!files) return false;
  GFile* file = G_FILE(files->data);
  g_slist_free(files);
  char* contents = nullptr;
  gsize length = 0;
  if (!g_file_load_contents(file, nullptr, &contents, &length, nullptr, nullptr)) return false;
  g_autofree char* owned = contents;
  g_autofree char* name = g_file_get_basename(file);
  g_autofree char* guessed = g_content_type_guess(name, reinterpret_cast<const guchar*>(contents), length, nullptr);
  g_autofree char* type = g_content_type_get_mime_type(guessed);
  g_autofree char* data = g_base64_encode(reinterpret_cast<const guchar*>(contents), length);
  replay(view, "drop", name ? name : "", type ? type : "", data);
  return true;
}

}  // namespace

void forward(GtkWindow* window, WebKitWebView* view) {
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  connectSignal<GdkDragAction(GtkDropTarget*, double, double)>(target, "enter", [view](GtkDropTarget*, double, double) {
    replay(view, "dragenter", "", "", nullptr);
    return GDK_ACTION_COPY;
  });
  connectSignal<void(GtkDropTarget*)>(target, "leave", [view](GtkDropTarget*) { replay(view, "dragleave", "", "", nullptr); });
  connectSignal<gboolean(GtkDropTarget*, const GValue*, double, double)>(
      target, "drop", [view](GtkDropTarget*, const GValue* value, double, double) -> gboolean {
        // A file that cannot be read (a web address, say) takes the overlay away.
        if (replayDrop(view, value)) return TRUE;
        replay(view, "dragleave", "", "", nullptr);
        return FALSE;
      });
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(target));
}

}  // namespace tovel::shell::gtk::webkit_file_drops
