#include "shell/gtk/test_hooks.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovel::shell::gtk {

#ifdef TOVEL_TEST_HOOKS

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

#endif

}  // namespace tovel::shell::gtk
