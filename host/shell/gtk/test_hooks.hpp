// Settings that exist only in test builds of the host (TOVEL_TEST_HOOKS), read from the environment:
//   TOVEL_TEST_SAVE_ANSWERS          answers of the save dialog in order, separated by "|"; an empty
//                                    answer cancels
//   TOVEL_TEST_START_PATH            the main window's start path instead of its own
//   TOVEL_TEST_REPORT_PAINT          when set, prints "first-paint <unix time in ns>" on the page's first paint
//   TOVEL_TEST_REPORT_CONTEXT_MENU   when set, a context menu of the web view is not shown but printed as
//                                    "context-menu items=<count> inspect-element=yes|no"
//   TOVEL_TEST_CRASH                 "segv" or "abort": once the page has loaded, the process crashes on
//                                    purpose (a write through a null pointer, or abort())
//   TOVEL_TEST_PAGE_SCRIPT           a script file placed in our own top frame before the page's scripts
//                                    run, to drive the real page from a test
//   TOVEL_TEST_MESSAGE_ANSWERS       the buttons chosen in message dialogs in order, separated by "|"; an
//                                    empty answer closes the dialog as Escape does
//   TOVEL_TEST_UPDATE_FEED           the update feed instead of the build's
//   TOVEL_TEST_UPDATE_KEY            the update public key instead of the build's
//   TOVEL_TEST_QUIT_BEFORE_WINDOW    a run of this version ends with an error before opening its window
// In other builds every setting is empty and the hooks do nothing.
#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "shell/shell.hpp"

namespace tovel::shell::gtk {

class TestHooks {
 public:
  TestHooks();

  // The next prepared answer of the save dialog, if the test prepared answers.
  std::optional<std::string> nextSaveAnswer(const SaveDialogOptions& options) const;
  const std::string& startPath() const { return startPath_; }
  bool reportPaint() const { return reportPaint_; }
  // The text of the test's page script; empty without one.
  const std::string& pageScript() const { return pageScript_; }
  // Connects the hooks that watch a window's web view.
  void watchView(WebKitWebView* view) const;
  // The next prepared answer of a message dialog, if the test prepared answers.
  std::optional<int> nextMessageAnswer(const MessageDialogOptions& options) const;
  const std::string& updateFeed() const { return updateFeed_; }
  const std::string& updateKey() const { return updateKey_; }
  const std::string& quitBeforeWindow() const { return quitBeforeWindow_; }

 private:
  mutable std::mutex mutex_;
  bool haveSaveAnswers_ = false;
  mutable std::deque<std::string> saveAnswers_;
  std::string startPath_;
  bool reportPaint_ = false;
  std::string pageScript_;
  bool reportContextMenu_ = false;
  std::string crash_;
  bool haveMessageAnswers_ = false;
  mutable std::deque<std::string> messageAnswers_;
  std::string updateFeed_;
  std::string updateKey_;
  std::string quitBeforeWindow_;
};

}  // namespace tovel::shell::gtk
