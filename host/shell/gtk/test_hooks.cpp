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

}  // namespace

TestHooks::TestHooks() {
  if (const char* answers = std::getenv("TOVEL_TEST_SAVE_ANSWERS")) {
    haveSaveAnswers_ = true;
    std::string all = answers;
    std::size_t start = 0;
    for (;;) {
      const auto bar = all.find('|', start);
      saveAnswers_.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  if (const char* path = std::getenv("TOVEL_TEST_START_PATH")) startPath_ = path;
  reportPaint_ = std::getenv("TOVEL_TEST_REPORT_PAINT") != nullptr;
  if (const char* path = std::getenv("TOVEL_TEST_PAGE_SCRIPT"); path && *path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    pageScript_ = text.str();
    if (!file) std::fprintf(stderr, "test page script %s could not be read\n", path);
  }
  reportContextMenu_ = std::getenv("TOVEL_TEST_REPORT_CONTEXT_MENU") != nullptr;
  if (const char* kind = std::getenv("TOVEL_TEST_CRASH")) crash_ = kind;
}

void TestHooks::watchView(WebKitWebView* view) const {
  if (reportContextMenu_) g_signal_connect(view, "context-menu", G_CALLBACK(printContextMenu), nullptr);
  if (!crash_.empty()) g_signal_connect(view, "load-changed", G_CALLBACK(crashWhenLoaded), const_cast<char*>(crash_.c_str()));
}

std::optional<std::string> TestHooks::nextSaveAnswer(const SaveDialogOptions& options) const {
  if (!haveSaveAnswers_) return std::nullopt;
  std::lock_guard lock(mutex_);
  std::string answer;
  if (!saveAnswers_.empty()) {
    answer = saveAnswers_.front();
    saveAnswers_.pop_front();
  }
  std::fprintf(stderr, "test save dialog: title=%s name=%s type=%s parent=%s folders=%d -> %s\n",
               options.title.c_str(), options.defaultName.c_str(), options.fileType.name.c_str(),
               options.parent ? "window" : "none", options.canCreateFolders ? 1 : 0,
               answer.empty() ? "(cancel)" : answer.c_str());
  return answer;
}

#else

TestHooks::TestHooks() = default;
std::optional<std::string> TestHooks::nextSaveAnswer(const SaveDialogOptions&) const { return std::nullopt; }
void TestHooks::watchView(WebKitWebView*) const {}

#endif

}  // namespace tovel::shell::gtk
