// One window with its web view: the bridge's messages, navigation rules, the page's confirm box and
// file inputs.
#include <nlohmann/json.hpp>

#include <ctime>
#include <cstdio>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/x11_placement.hpp"

namespace tovel::shell::gtk {
namespace {

constexpr const char* kMessageHandler = "tovel";
constexpr const char* kPaintHandler = "tovelTestPaint";

// The reply of one call, answered once on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

void sendReply(const std::shared_ptr<PendingReply>& pending, const CallReply& result) {
  nlohmann::json answer = nlohmann::json::object();
  if (result.error) {
    answer["error"] = *result.error;
  } else {
    answer["value"] = nlohmann::json::parse(result.valueJson.empty() ? "null" : result.valueJson);
  }
  const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_string(pending->context, text.c_str());
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
}

gboolean onCallMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                       gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  auto pending = std::shared_ptr<PendingReply>(new PendingReply{
      webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});

  // The script is only placed in our own pages, but any page could post to the handler.
  if (!isOwnOrigin(webkit_web_view_get_uri(entry->view))) {
    sendReply(pending, {{}, std::string("calls are only accepted from the application's own page")});
    return TRUE;
  }

  Call call;
  try {
    g_autofree char* text = jsc_value_to_string(message);
    const auto parsed = nlohmann::json::parse(text ? text : "");
    call.method = parsed.at("method").get<std::string>();
    for (const auto& argument : parsed.at("args")) call.argumentsJson.push_back(argument.get<std::string>());
  } catch (const std::exception& e) {
    sendReply(pending, {{}, std::string("malformed call: ") + e.what()});
    return TRUE;
  }
  call.context.window = entry->id;
  call.reply = [pending](CallReply result) {
    GtkShell::postToMain([pending, result = std::move(result)] { sendReply(pending, result); });
  };
  if (!entry->shell->callHandler()) {
    sendReply(pending, {{}, "method " + call.method + " is not bound"});
    return TRUE;
  }
  entry->shell->callHandler()(std::move(call));
  return TRUE;
}

// Prints the time of the page's first paint and of the start of its navigation, in Unix nanoseconds.
void onPaintMessage(WebKitUserContentManager*, JSCValue* message, gpointer) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double navigationStartMs = jsc_value_to_double(message);
  std::printf("first-paint %lld navigation-start %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
              static_cast<long long>(navigationStartMs * 1e6));
  std::fflush(stdout);
}

bool isWebAddress(const char* address) {
  return address && (g_str_has_prefix(address, "http://") || g_str_has_prefix(address, "https://"));
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Web links open in the system's browser; nothing else opens a window.
    if (isWebAddress(address)) entry->shell->openExternal(address);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (isOwnOrigin(address)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (isWebAddress(address)) entry->shell->openExternal(address);
  return nullptr;
}

void onConfirmAnswered(GtkDialog* dialog, int response, gpointer data) {
  auto* request = static_cast<WebKitScriptDialog*>(data);
  webkit_script_dialog_confirm_set_confirmed(request, response == GTK_RESPONSE_OK);
  webkit_script_dialog_close(request);
  webkit_script_dialog_unref(request);
  gtk_window_destroy(GTK_WINDOW(dialog));
}

gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* request, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(request) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto* entry = static_cast<WindowEntry*>(data);
  GtkWidget* dialog = gtk_message_dialog_new(entry->window, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_OK_CANCEL, "%s", webkit_script_dialog_get_message(request));
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  g_signal_connect(dialog, "response", G_CALLBACK(onConfirmAnswered), webkit_script_dialog_ref(request));
  centreOnScreenWhenMapped(GTK_WINDOW(dialog));  // the main window is centred, so this is over it
  gtk_window_present(GTK_WINDOW(dialog));
  return TRUE;
}

struct FileChoice {
  WebKitFileChooserRequest* request;
  GtkFileChooserNative* chooser;
};

void onFilesChosen(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* choice = static_cast<FileChoice*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    const guint count = g_list_model_get_n_items(files);
    std::vector<char*> paths;
    for (guint i = 0; i < count; ++i) {
      GFile* file = G_FILE(g_list_model_get_item(files, i));
      if (char* path = g_file_get_path(file)) paths.push_back(path);
      g_object_unref(file);
    }
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(choice->request, paths.data());
    for (char* path : paths) g_free(path);
    g_object_unref(files);
  } else {
    webkit_file_chooser_request_cancel(choice->request);
  }
  g_object_unref(choice->request);
  g_object_unref(choice->chooser);
  delete choice;
}

gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(nullptr, entry->window, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The page's accepted types are not used as a filter: every file can be picked.
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser),
                                       webkit_file_chooser_request_get_select_multiple(request));
  auto* choice = new FileChoice{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), chooser};
  g_signal_connect(chooser, "response", G_CALLBACK(onFilesChosen), choice);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

void onViewClose(WebKitWebView*, gpointer data) { gtk_window_close(static_cast<WindowEntry*>(data)->window); }

void onWindowDestroyed(GtkWidget*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  // The view and its content manager may live on a little inside WebKit; nothing of theirs may reach
  // the entry once it is gone.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(entry->view), entry);
  g_signal_handlers_disconnect_by_data(entry->view, entry);
  entry->shell->forgetWindow(entry->id);
}

void addPaintReporter(WebKitUserContentManager* content) {
  webkit_user_content_manager_register_script_message_handler(content, kPaintHandler, nullptr);
  g_signal_connect(content, "script-message-received::tovelTestPaint", G_CALLBACK(onPaintMessage), nullptr);
  static const char* const script = R"JS((() => {
  let sent = false;
  const send = () => { if (!sent) { sent = true; window.webkit.messageHandlers.tovelTestPaint.postMessage(performance.timeOrigin); } };
  try {
    new PerformanceObserver((list) => { if (list.getEntries().length) send(); }).observe({ type: "paint", buffered: true });
  } catch (e) {}
  const afterLoad = () => requestAnimationFrame(() => requestAnimationFrame(send));
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", afterLoad); else afterLoad();
})();)JS";
  WebKitUserScript* user = webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user);
  webkit_user_script_unref(user);
}

}  // namespace

WindowEntry* createWindow(GtkShell& shell, GtkApplication* app, WebKitWebContext* context,
                          WebKitNetworkSession* session, WindowId id, const WindowSettings& settings) {
  auto* entry = new WindowEntry{&shell, id, nullptr, nullptr};

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tovel", G_CALLBACK(onCallMessage), entry);
  const std::string ownPages = std::string(kScheme) + "://" + kOriginHost + "/*";
  const char* const allow[] = {ownPages.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  if (shell.testHooks().reportPaint()) addPaintReporter(content);
  if (const auto& test = shell.testHooks().pageScript(); !test.empty()) {
    WebKitUserScript* user = webkit_user_script_new(test.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user);
    webkit_user_script_unref(user);
  }

  WebKitSettings* viewSettings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(viewSettings, settings.developerTools);
  webkit_settings_set_javascript_can_open_windows_automatically(viewSettings, FALSE);

  entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session,
                                             "user-content-manager", content, "settings", viewSettings, nullptr));
  g_object_unref(content);
  g_object_unref(viewSettings);

  g_signal_connect(entry->view, "decide-policy", G_CALLBACK(onDecidePolicy), entry);
  g_signal_connect(entry->view, "create", G_CALLBACK(onCreate), entry);
  g_signal_connect(entry->view, "script-dialog", G_CALLBACK(onScriptDialog), entry);
  g_signal_connect(entry->view, "run-file-chooser", G_CALLBACK(onRunFileChooser), entry);
  g_signal_connect(entry->view, "close", G_CALLBACK(onViewClose), entry);

  GtkWidget* window = gtk_application_window_new(app);
  entry->window = GTK_WINDOW(window);
  gtk_window_set_title(entry->window, settings.title.c_str());
  if (settings.width > 0 && settings.height > 0) gtk_window_set_default_size(entry->window, settings.width, settings.height);
  if (settings.minWidth > 0 || settings.minHeight > 0) gtk_widget_set_size_request(window, settings.minWidth, settings.minHeight);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  gtk_window_set_child(entry->window, GTK_WIDGET(entry->view));
  g_signal_connect(window, "destroy", G_CALLBACK(onWindowDestroyed), entry);
  centreOnScreenWhenMapped(entry->window);

  const std::string start = std::string(kScheme) + "://" + kOriginHost +
                            (settings.startPath.empty() ? std::string("/") : settings.startPath);
  webkit_web_view_load_uri(entry->view, start.c_str());
  gtk_window_present(entry->window);
  gtk_widget_grab_focus(GTK_WIDGET(entry->view));
  return entry;
}

}  // namespace tovel::shell::gtk
