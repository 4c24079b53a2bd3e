/*
 * Runs runHost against a FakeShell, so start-up happens without a window system and is read back
 * afterwards from what the fake recorded. The first test follows the normal path through to a
 * served page, the second makes the event loop fail and captures stderr. The last one calls
 * formatLogLine directly with a fixed time under a fixed time zone.
 */
#include "entry.hpp"

#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "log_line.hpp"

namespace tovel::host {
namespace {

// Here runHost runs inside the test process, so its signal handling stays off.
EntryOptions withoutSignals() {
  EntryOptions options;
  options.handleSignals = false;
  return options;
}

TEST(RunHost, NamesBindsAndOpensTheMainWindowOnceTheShellIsReady) {
  test::FakeShell shell;
  PageFolder folder;
  folder.files = {{"index.html", "<p>page</p>"}};
  EXPECT_EQ(runHost(shell, folder, withoutSignals()), 0);

  EXPECT_EQ(shell.applicationName, "Tovel");
  // FakeShell::run records "run" before it calls the ready callbacks, so "window" in last place
  // shows that the window is made by such a callback and not ahead of the loop.
  const std::vector<std::string> order = {"serve", "name", "bind", "ready", "run", "window"};
  EXPECT_EQ(shell.events, order);
  ASSERT_EQ(shell.windows.size(), 1u);
  const auto& window = shell.windows[0];
  EXPECT_EQ(window.title, "Tovel · divo");
  EXPECT_EQ(window.startPath, "/");
  EXPECT_EQ(window.width, 1350);
  EXPECT_EQ(window.height, 890);
  EXPECT_EQ(window.minWidth, 780);
  EXPECT_EQ(window.minHeight, 620);
  EXPECT_FALSE(window.developerTools);

  // No file is called "work", so the index page answers. The handler is called after runHost has
  // returned, so it must not depend on that call's locals.
  const auto page = shell.requestHandler("/work");
  EXPECT_EQ(page.body, "<p>page</p>");
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
}

TEST(RunHost, AFailedLoopLogsOneLineAndEndsWithStatusOne) {
  test::FakeShell shell;
  shell.runResult = std::unexpected(std::string("cannot open the display :99"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(runHost(shell, PageFolder{}, withoutSignals()), 1);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d cannot open the display :99\n)"))) << log;
}

TEST(FormatLogLine, WritesLocalDateAndTime) {
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "CST-8", 1);  // a POSIX rule, so no time-zone data is needed
  ::tzset();
  // 1700000000 is 22:13:20 UTC on 14 November 2023; CST-8 lies eight hours ahead of UTC, which
  // gives 06:13:20 on the next day.
  EXPECT_EQ(formatLogLine(1700000000, "boom"), "2023/11/15 06:13:20 boom");
  if (previous) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace tovel::host
