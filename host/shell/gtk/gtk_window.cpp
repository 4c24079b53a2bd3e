// One window with its web view: the bridge's messages, navigation rules, the page's confirm box and
// file inputs.
#include <nlohmann/json.hpp>

#include <ctime>
#include <cstdio>

#include "shell/gtk/gtk48_dialogs.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/webkit_file_drops.hpp"
#include "shell/gtk/x11_centring.hpp"

namespace tovel::shell::gtk {
namespace {

// Also spelled out in the signal name "script-message-with-reply-received::tovel" in createWindow;
// the two must agree or calls never arrive.
constexpr const char* kMessageHandler = "tovel";
// Repeated in addPaintReporter, in both the signal name and the script.
constexpr const char* kPaintHandler = "tovelTestPaint";

// The reply of one call, answered once and let go on the main thread.
struct PendingReply {
  Ref<WebKitScriptMessageReply> reply;
  // The answer's string is made in the context the message came from, which has to be held because
  // the reply may come long after the message is gone.
  Ref<JSCContext> context;
};

// Answers with a string of JSON holding either "error" or "value"; an error wins over a value. For
// example, a valueJson of [1,2] gives {"value":[1,2]} and an empty one gives {"value":null}.
// valueJson must otherwise be valid JSON, since parse() throws on anything else.
void sendReply(const PendingReply& pending, const CallReply& result) {
  nlohmann::json answer = nlohmann::json::object();
  if (result.error) {
    answer["error"] = *result.error;
  } else {
    answer["value"] = nlohmann::json::parse(result.valueJson.empty() ? "null" : result.valueJson);
  }
  // Invalid UTF-8 is replaced, where the default handler would throw. Control characters are
  // escaped, so no null byte can cut the text short in c_str() below.
  const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto value = adopt(jsc_value_new_string(pending.context.get(), text.c_str()));
  webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

// Checks the page's origin, then the message's shape, then that a handler is bound, answering with
// an error at the first that fails. TRUE on each path tells WebKit that the reply is taken care
// of, now or later.
gboolean onCallMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                       gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  // Both are borrowed from the signal, so they are retained to last until the answer.
  PendingReply pending{retain(reply), retain(jsc_value_get_context(message))};

  // The script is only placed in our own pages, but any page could post to the handler.
  if (!isOwnOrigin(webkit_web_view_get_uri(entry->view.get()))) {
    sendReply(pending, {{}, std::string("calls are only accepted from the application's own page")});
    return TRUE;
  }

  Call call;
  try {
    g_autofree char* text = jsc_value_to_string(message);
    // A missing key, a wrong type and text that is not JSON all throw and end in the catch below,
    // which turns them into an error reply; no exception may pass through the C code that emitted
    // the signal.
    const auto parsed = nlohmann::json::parse(text ? text : "");
    call.method = parsed.at("method").get<std::string>();
    // Arguments are strings that themselves hold JSON: "args": ["1", "\"a\""] puts 1 and "a",
    // quotes included, into argumentsJson, to be parsed by the receiver.
    for (const auto& argument : parsed.at("args")) call.argumentsJson.push_back(argument.get<std::string>());
  } catch (const std::exception& e) {
    sendReply(pending, {{}, std::string("malformed call: ") + e.what()});
    return TRUE;
  }
  if (!entry->shell->callHandler()) {
    sendReply(pending, {{}, "method " + call.method + " is not bound"});
    return TRUE;
  }
  // An id and not the entry's pointer, because the window may close while the call is running;
  // callerWindow looks it up again.
  call.context.window = entry->id;
  // The references move on to the main thread with the answer, so none is given up on the call's thread.
  call.reply = [pending = std::move(pending)](CallReply result) mutable {
    // The first answer moves `pending` out, so the reply can be given once. Even an answer given
    // at once goes through the main loop.
    GtkShell::postToMain([pending = std::move(pending), result = std::move(result)] { sendReply(pending, result); });
  };
  // This is the main thread. A handler that needs awaitOnMain, as the dialogs do, must wait on
  // another thread, or it blocks the very loop it is waiting for.
  entry->shell->callHandler()(std::move(call));
  return TRUE;
}

// Prints the time of the page's first paint and of the start of its navigation, in Unix nanoseconds.
void onPaintMessage(WebKitUserContentManager*, JSCValue* message, gpointer) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double navigationStartMs = jsc_value_to_double(message);
  // Seconds are multiplied as integers to keep the nanoseconds exact. The page's time is a double
  // in milliseconds, so 1.5 becomes 1500000.
  std::printf("first-paint %lld navigation-start %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
              static_cast<long long>(navigationStartMs * 1e6));
  // Output to a pipe is buffered, so without this a reader would not see the line until much
  // later.
  std::fflush(stdout);
}

// Null gives false, and so do other schemes such as "mailto:" or "file:".
bool isWebAddress(const char* address) {
  return address && (g_str_has_prefix(address, "http://") || g_str_has_prefix(address, "https://"));
}

// Keeps the view on the application's own pages. TRUE means the decision was made here; FALSE
// leaves it to WebKit.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  // Has to come before the cast below, because a response decision is not a navigation decision
  // and carries no navigation action.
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
  // A web link followed in the same view is dropped here; the system's browser is used just for
  // requests for a new window.
  if (isOwnOrigin(address)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Returning null tells WebKit that no new view is made, so the page gets no window of its own.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (isWebAddress(address)) entry->shell->openExternal(address);
  return nullptr;
}

// Takes over confirm() alone; FALSE leaves alerts, prompts and the other kinds to WebKit's own
// dialogs.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* request, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(request) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto* entry = static_cast<WindowEntry*>(data);
  gtk48_dialogs::confirm(entry->window, webkit_script_dialog_get_message(request),
                         [request = retain(request)](bool confirmed) {
                           // The page's confirm() waits until the request is closed, so the answer
                           // must be set before closing. The retained reference keeps the request
                           // alive after this handler has returned.
                           webkit_script_dialog_confirm_set_confirmed(request.get(), confirmed);
                           webkit_script_dialog_close(request.get());
                         });
  return TRUE;
}

gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  // The page's accepted types are not used as a filter: every file can be picked.
  gtk48_dialogs::chooseFiles(entry->window, webkit_file_chooser_request_get_select_multiple(request),
                             [request = retain(request)](std::optional<std::vector<std::string>> paths) {
                               // No list means the dialog was dismissed; the request still has to
                               // be ended, or the page's file input would stay waiting.
                               if (!paths) return webkit_file_chooser_request_cancel(request.get());
                               // The pointers borrow from `paths`, which lives until the call
                               // below returns. WebKit finds the end of the list by its null.
                               std::vector<const char*> list;
                               for (const auto& path : *paths) list.push_back(path.c_str());
                               list.push_back(nullptr);
                               webkit_file_chooser_request_select_files(request.get(), list.data());
                             });
  return TRUE;
}

// A page closing itself takes the same route as the user closing the window, ending in
// onWindowDestroyed.
void onViewClose(WebKitWebView*, gpointer data) { gtk_window_close(static_cast<WindowEntry*>(data)->window); }

void onWindowDestroyed(GtkWidget*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  // The window has let go of its view by now; the entry's own references keep the view and its
  // content manager until nothing of theirs can reach the entry any more, and go with it.
  g_signal_handlers_disconnect_by_data(entry->content.get(), entry);
  g_signal_handlers_disconnect_by_data(entry->view.get(), entry);
  // Deletes the entry, so it must stay last: nothing after it may touch `entry`, and the handlers
  // that carry its pointer must be disconnected before it.
  entry->shell->forgetWindow(entry->id);
}

void addPaintReporter(WebKitUserContentManager* content) {
  webkit_user_content_manager_register_script_message_handler(content, kPaintHandler, nullptr);
  g_signal_connect(content, "script-message-received::tovelTestPaint", G_CALLBACK(onPaintMessage), nullptr);
  // Reports once, at whichever comes first: a paint entry from the observer, or the second
  // animation frame after the document is parsed. The second route covers an engine that reports
  // no paint entries or throws on observe().
  static const char* const script = R"JS((() => {
  let sent = false;
  const send = () => { if (!sent) { sent = true; window.webkit.messageHandlers.tovelTestPaint.postMessage(performance.timeOrigin); } };
  try {
    new PerformanceObserver((list) => { if (list.getEntries().length) send(); }).observe({ type: "paint", buffered: true });
  } catch (e) {}
  const afterLoad = () => requestAnimationFrame(() => requestAnimationFrame(send));
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", afterLoad); else afterLoad();
})();)JS";
  // Injected at document start so that the observer is in place before the first paint.
  const auto user = adopt(webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, user.get());
}

}  // namespace

// The order matters: the content manager gets its handlers and scripts, the view is built around
// it, the window takes the view, and loading starts last. Signal handlers carry the entry's raw
// address, which stays the same when the unique_ptr is moved to the caller.
std::unique_ptr<WindowEntry> createWindow(GtkShell& shell, GtkApplication* app, WebKitWebContext* context,
                                          WebKitNetworkSession* session, WindowId id, const WindowSettings& settings) {
  auto entry = std::make_unique<WindowEntry>();
  entry->shell = &shell;
  entry->id = id;

  entry->content = adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = entry->content.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tovel", G_CALLBACK(onCallMessage), entry.get());
  const std::string ownPages = std::string(kScheme) + "://" + kOriginHost + "/*";
  // Limits the bridge and the test's page script to our own pages. The list ends at the null.
  const char* const allow[] = {ownPages.c_str(), nullptr};
  const auto bridge = adopt(webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(content, bridge.get());
  if (shell.testHooks().reportPaint()) addPaintReporter(content);
  if (const auto& test = shell.testHooks().pageScript(); !test.empty()) {
    const auto user = adopt(webkit_user_script_new(test.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
    webkit_user_content_manager_add_script(content, user.get());
  }

  const auto viewSettings = adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(viewSettings.get(), settings.developerTools);
  // Page scripts cannot open windows unless the user acted.
  webkit_settings_set_javascript_can_open_windows_automatically(viewSettings.get(), FALSE);

  // These are set at construction because the context, session and content manager cannot be
  // exchanged later. A new widget's reference is floating; sinking it makes it the entry's own,
  // apart from the one the window takes.
  entry->view = Ref<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                                       "network-session", session, "user-content-manager",
                                                                       content, "settings", viewSettings.get(), nullptr)));
  WebKitWebView* view = entry->view.get();
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), entry.get());
  g_signal_connect(view, "create", G_CALLBACK(onCreate), entry.get());
  g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), entry.get());
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), entry.get());
  g_signal_connect(view, "close", G_CALLBACK(onViewClose), entry.get());
  shell.testHooks().watchView(view);

  GtkWidget* window = gtk_application_window_new(app);
  entry->window = GTK_WINDOW(window);
  gtk_window_set_title(entry->window, settings.title.c_str());
  // The default size needs both numbers: 800 by 0 is ignored and GTK chooses. The minimum below
  // applies when either is positive, so 400 by 0 limits the width alone.
  if (settings.width > 0 && settings.height > 0) gtk_window_set_default_size(entry->window, settings.width, settings.height);
  if (settings.minWidth > 0 || settings.minHeight > 0) gtk_widget_set_size_request(window, settings.minWidth, settings.minHeight);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  gtk_window_set_child(entry->window, GTK_WIDGET(view));
  webkit_file_drops::forward(entry->window, view);
  g_signal_connect(window, "destroy", G_CALLBACK(onWindowDestroyed), entry.get());
  x11_centring::centreWhenMapped(entry->window);

  // The path is appended directly to the host, so a non-empty startPath must begin with a slash.
  const std::string start = std::string(kScheme) + "://" + kOriginHost +
                            (settings.startPath.empty() ? std::string("/") : settings.startPath);
  // Handlers and scripts are attached by now, so even the first page gets the bridge and passes
  // through onDecidePolicy.
  webkit_web_view_load_uri(view, start.c_str());
  gtk_window_present(entry->window);
  // Lets typing reach the page without a click first.
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return entry;
}

}  // namespace tovel::shell::gtk
