/*
 * Reads the test settings from the environment once, in the constructor, and answers from them
 * later. Prepared dialog answers wait in two queues; the const methods take the front one under a
 * shared mutex and log the dialog's options to stderr. The web view hooks are signal handlers,
 * connected only when their setting is present. Without TOVEL_TEST_HOOKS the same methods read
 * nothing and give no answer.
 */
#include "shell/gtk/test_hooks.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovel::shell::gtk {

#ifdef TOVEL_TEST_HOOKS

namespace {

gboolean printContextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  bool inspector = false;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    const auto action = webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data));
    if (action == WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) inspector = true;
  }
  std::printf("context-menu items=%u inspect-element=%s\n", webkit_context_menu_get_n_items(menu),
              inspector ? "yes" : "no");
  // A piped stdout is buffered in blocks; without the flush a waiting test might not see the line
  // until exit.
  std::fflush(stdout);
  return TRUE;  // not shown, so nothing stays open over the page
}

// Read through a volatile pointer, so the compiler cannot see the null and turn the write into a trap.
int* volatile nowhere = nullptr;

void crashWhenLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer kind) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (std::string(static_cast<const char*>(kind)) == "abort") std::abort();
  *nowhere = 1;
}

// The answers in the variable `name`, separated by "|"; false when it is not set.
bool readAnswers(const char* name, std::deque<std::string>& answers) {
  const char* value = std::getenv(name);
  if (!value) return false;
  const std::string all = value;
  std::size_t start = 0;
  // Empty pieces count as answers: "a||b" gives "a", "" and "b", and a variable set to nothing
  // gives one empty answer.
  for (;;) {
    const auto bar = all.find('|', start);
    answers.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return true;
}

// The first answer, taken off; empty when none is left.
std::string takeFirst(std::deque<std::string>& answers) {
  if (answers.empty()) return {};
  std::string answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

TestHooks::TestHooks() {
  // The flags record that a variable was set, apart from how many answers remain, so a used-up
  // queue still counts as prepared.
  haveSaveAnswers_ = readAnswers("TOVEL_TEST_SAVE_ANSWERS", saveAnswers_);
  haveMessageAnswers_ = readAnswers("TOVEL_TEST_MESSAGE_ANSWERS", messageAnswers_);
  startPath_ = variable("TOVEL_TEST_START_PATH");
  updateFeed_ = variable("TOVEL_TEST_UPDATE_FEED");
  updateKey_ = variable("TOVEL_TEST_UPDATE_KEY");
  quitBeforeWindow_ = variable("TOVEL_TEST_QUIT_BEFORE_WINDOW");
  reportPaint_ = std::getenv("TOVEL_TEST_REPORT_PAINT") != nullptr;
  if (const char* path = std::getenv("TOVEL_TEST_PAGE_SCRIPT"); path && *path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    pageScript_ = text.str();
    // Reading through rdbuf leaves the state of `file` alone, so this reports a failed open and
    // not an empty script.
    if (!file) std::fprintf(stderr, "test page script %s could not be read\n", path);
  }
  reportContextMenu_ = std::getenv("TOVEL_TEST_REPORT_CONTEXT_MENU") != nullptr;
  if (const char* kind = std::getenv("TOVEL_TEST_CRASH")) crash_ = kind;
}

void TestHooks::watchView(WebKitWebView* view) const {
  if (reportContextMenu_) g_signal_connect(view, "context-menu", G_CALLBACK(printContextMenu), nullptr);
  // The handler gets a pointer into crash_, not a copy, so this object must outlive the signal
  // connection and crash_ must not change.
  if (!crash_.empty()) g_signal_connect(view, "load-changed", G_CALLBACK(crashWhenLoaded), const_cast<char*>(crash_.c_str()));
}

// Returns nullopt only when the variable was not set. Once the answers run out, each further call
// returns an empty path, which is a cancel.
std::optional<std::string> TestHooks::nextSaveAnswer(const SaveDialogOptions& options) const {
  if (!haveSaveAnswers_) return std::nullopt;
  // Held through the log line as well, so the lines appear in the order the answers were taken.
  std::lock_guard lock(mutex_);
  const std::string answer = takeFirst(saveAnswers_);
  std::fprintf(stderr, "test save dialog: title=%s name=%s type=%s parent=%s folders=%d -> %s\n",
               options.title.c_str(), options.defaultName.c_str(), options.fileType.name.c_str(),
               options.parent ? "window" : "none", options.canCreateFolders ? 1 : 0,
               answer.empty() ? "(cancel)" : answer.c_str());
  return answer;
}

std::optional<int> TestHooks::nextMessageAnswer(const MessageDialogOptions& options) const {
  if (!haveMessageAnswers_) return std::nullopt;
  std::lock_guard lock(mutex_);
  const std::string answer = takeFirst(messageAnswers_);
  std::string buttons;
  for (const auto& button : options.buttons) buttons += (buttons.empty() ? "" : ",") + button;
  std::fprintf(stderr, "test message dialog: message=%s detail=%s buttons=%s default=%d cancel=%d parent=%s -> %s\n",
               options.message.c_str(), options.detail.c_str(), buttons.c_str(), options.defaultButton,
               options.cancelButton, options.parent ? "window" : "none", answer.empty() ? "(escape)" : answer.c_str());
  // Escape or closing answers no button, as the real dialog does.
  if (answer.empty()) return -1;
  // The answer is a button index, so "1" picks the second button; text that starts with no number
  // becomes 0, the first.
  return std::atoi(answer.c_str());
}

#else

TestHooks::TestHooks() = default;
std::optional<std::string> TestHooks::nextSaveAnswer(const SaveDialogOptions&) const { return std::nullopt; }
void TestHooks::watchView(WebKitWebView*) const {}
std::optional<int> TestHooks::nextMessageAnswer(const MessageDialogOptions&) const { return std::nullopt; }

#endif

}  // namespace tovel::shell::gtk
