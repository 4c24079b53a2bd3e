// The shell over GTK 4 and WebKitGTK 6.0.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/own_origin.hpp"
#include "shell/gtk/test_hooks.hpp"
#include "shell/shell.hpp"
#include "update/updater.hpp"

namespace tovel::shell::gtk {

inline constexpr const char* kLoopStopped = "the event loop has stopped";

// A wait of a call's thread for work done on the main thread; answered once, by the main thread or,
// when the loop stops first, by the shell with kLoopStopped.
class PendingBase {
 public:
  virtual ~PendingBase() = default;
  virtual void fail(const std::string& text) = 0;
};

template <class T>
class Pending final : public PendingBase {
 public:
  void finish(std::expected<T, std::string> result) {
    std::lock_guard lock(mutex_);
    if (result_) return;
    result_ = std::move(result);
    ready_.notify_all();
  }
  void fail(const std::string& text) override { finish(std::unexpected(text)); }
  std::expected<T, std::string> wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return result_.has_value(); });
    return std::move(*result_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<std::expected<T, std::string>> result_;
};

class GtkShell;

// What the shell keeps of one window. Main thread only.
struct WindowEntry {
  GtkShell* shell = nullptr;
  WindowId id = 0;
  GtkWindow* window = nullptr;  // held by GTK's list of open windows until it is destroyed
  // Our own references: the window gives up its view before it announces its end, and the view and
  // its content manager must still be there then, to be cut off from this entry.
  Ref<WebKitWebView> view;
  Ref<WebKitUserContentManager> content;
};

class GtkShell final : public Shell {
 public:
  GtkShell();
  ~GtkShell() override;

  void setApplicationName(const std::string& name) override;
  void servePageFolder(RequestHandler handler) override;
  void bindCalls(CallHandler handler) override;
  void whenReady(std::function<void()> callback) override;
  WindowId newWindow(const WindowSettings& settings) override;
  std::expected<void, std::string> run() override;
  void quit() override;
  void relaunch() override;
  std::optional<CallerWindow> callerWindow(const CallContext& context) override;
  std::expected<std::string, std::string> saveDialog(const SaveDialogOptions& options) override;
  std::expected<int, std::string> messageDialog(const MessageDialogOptions& options) override;
  void openExternal(const std::string& address) override;
  bool updatesEnabled() override;
  std::expected<std::optional<update::PendingUpdate>, std::string> checkForUpdate(
      const update::Deadline& deadline) override;
  std::expected<void, std::string> installUpdate(const update::PendingUpdate& pending,
                                                 const update::Deadline& deadline) override;

  // Main thread.
  const RequestHandler& requestHandler() const { return requestHandler_; }
  const CallHandler& callHandler() const { return callHandler_; }
  WindowEntry* findWindow(WindowId id);
  WindowEntry* activeWindow();
  void forgetWindow(WindowId id);
  const TestHooks& testHooks() const { return testHooks_; }

  // Any thread: runs `work` on the main thread later.
  static void postToMain(std::function<void()> work);

  // Any thread but the main one: starts `start` on the main thread and waits until it calls its
  // completion, or until the loop stops.
  template <class T>
  std::expected<T, std::string> awaitOnMain(std::function<void(std::function<void(T)>)> start) {
    auto pending = std::make_shared<Pending<T>>();
    {
      std::lock_guard lock(pendingMutex_);
      if (stopped_) return std::unexpected(kLoopStopped);
      pending_.insert(pending);
    }
    postToMain([start = std::move(start), pending] { start([pending](T value) { pending->finish(std::move(value)); }); });
    auto result = pending->wait();
    std::lock_guard lock(pendingMutex_);
    pending_.erase(pending);
    return result;
  }

 private:
  static void onActivate(GtkApplication* app, gpointer self);
  static void onWindowMapped(GtkWidget* window, gpointer self);
  void ensureWebContext();
  void quitNow();
  void stopWaiting();
  void installMenu();

  Ref<GtkApplication> app_;
  Ref<WebKitWebContext> webContext_;
  Ref<WebKitNetworkSession> networkSession_;
  RequestHandler requestHandler_;
  CallHandler callHandler_;
  std::vector<std::function<void()>> readyCallbacks_;
  std::map<WindowId, std::unique_ptr<WindowEntry>> windows_;
  WindowId nextWindowId_ = 1;
  std::atomic<bool> relaunchAsked_{false};
  TestHooks testHooks_;
  update::Updater updater_;

  std::mutex pendingMutex_;
  bool stopped_ = false;
  std::set<std::shared_ptr<PendingBase>> pending_;
};

// Defined in gtk_window.cpp, gtk_scheme.cpp, gtk_menu.cpp and gtk_update.cpp.
update::UpdateSettings updateSettings(const TestHooks& hooks);
void registerPageScheme(GtkShell& shell, WebKitWebContext* context);
std::unique_ptr<WindowEntry> createWindow(GtkShell& shell, GtkApplication* app, WebKitWebContext* context,
                                          WebKitNetworkSession* session, WindowId id, const WindowSettings& settings);
void installDefaultMenu(GtkShell& shell, GtkApplication* app);
extern const char* const kBridgeScript;

}  // namespace tovel::shell::gtk
