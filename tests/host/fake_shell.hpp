// A shell without a window system: records what the host asks of it and answers as told.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.hpp"
#include "update/updater.hpp"

namespace tovel::test {

// Stands in for the real shell in the host's tests: a test sets the answers first, runs host code,
// then reads the recorded calls. Registration calls only store their handlers, and run() calls the
// ready callbacks on the caller's thread and returns at once, so no loop is left running.
class FakeShell final : public shell::Shell {
 public:
  // What the fake answers.
  std::optional<shell::CallerWindow> caller;
  // An empty path stands for a cancelled dialog, which is thus the default answer.
  std::expected<std::string, std::string> saveAnswer = std::string();
  std::expected<void, std::string> runResult;
  std::expected<int, std::string> messageAnswer = 0;
  // Called without the lock held, so it may call back into the fake.
  std::function<void()> whileAsking;  // runs inside each message dialog
  // Not owned; it must outlive the calls made through this shell.
  update::Updater* updater = nullptr;  // none: updating is not enabled

  // What the host asked.
  std::vector<std::string> events;
  std::string applicationName;
  // Kept so that a test can request pages itself, even after run() has returned.
  shell::RequestHandler requestHandler;
  shell::CallHandler callHandler;
  std::vector<shell::WindowSettings> windows;
  std::vector<shell::SaveDialogOptions> saveDialogs;
  std::vector<shell::MessageDialogOptions> messageDialogs;

  void setApplicationName(const std::string& name) override {
    events.push_back("name");
    applicationName = name;
  }
  void servePageFolder(shell::RequestHandler handler) override {
    events.push_back("serve");
    requestHandler = std::move(handler);
  }
  void bindCalls(shell::CallHandler handler) override {
    events.push_back("bind");
    callHandler = std::move(handler);
  }
  void whenReady(std::function<void()> callback) override {
    events.push_back("ready");
    ready_.push_back(std::move(callback));
  }
  shell::WindowId newWindow(const shell::WindowSettings& settings) override {
    events.push_back("window");
    windows.push_back(settings);
    // Ids are the count so far, so the first window is 1 and 0 is never given to a window.
    return windows.size();
  }
  std::expected<void, std::string> run() override {
    events.push_back("run");
    // The callbacks run even when runResult is an error. They must not call whenReady, because
    // growing ready_ would invalidate this loop.
    for (auto& callback : ready_) callback();
    return runResult;
  }
  void quit() override { events.push_back("quit"); }
  void relaunch() override {
    {
      // The inner block releases the lock before the updater runs; the mutex is not recursive, so
      // a call back into a locking method would otherwise deadlock.
      std::lock_guard lock(mutex_);
      events.push_back("relaunch");
    }
    if (updater) updater->relaunchAfterSwap();
  }
  std::optional<shell::CallerWindow> callerWindow(const shell::CallContext&) override { return caller; }
  std::expected<std::string, std::string> saveDialog(const shell::SaveDialogOptions& options) override {
    std::lock_guard lock(mutex_);
    saveDialogs.push_back(options);
    return saveAnswer;
  }
  std::expected<int, std::string> messageDialog(const shell::MessageDialogOptions& options) override {
    {
      // Recorded before whileAsking runs, so that function already sees its own dialog in the
      // list.
      std::lock_guard lock(mutex_);
      messageDialogs.push_back(options);
    }
    if (whileAsking) whileAsking();
    return messageAnswer;
  }
  void openExternal(const std::string&) override {}
  bool updatesEnabled() override { return updater && updater->enabled(); }
  std::expected<std::optional<update::PendingUpdate>, std::string> checkForUpdate(
      const update::Deadline& deadline) override {
    // Needs an updater: call this and installUpdate only where updatesEnabled() is true, since
    // that is where the null pointer is tested.
    return updater->check(deadline);
  }
  std::expected<void, std::string> installUpdate(const update::PendingUpdate& pending,
                                                 const update::Deadline& deadline) override {
    return updater->install(pending, deadline);
  }

 private:
  // Held while a dialog or a relaunch is recorded, and released before control passes to
  // whileAsking or the updater.
  std::mutex mutex_;
  std::vector<std::function<void()>> ready_;
};

}  // namespace tovel::test
