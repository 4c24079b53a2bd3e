/*
 * Tests the quit handling in child processes, because a signal that works as intended ends the
 * process. Each child installs a quit action, raises its signals on itself and waits. The parent
 * then judges the wait status: 0 for an orderly quit, or a signal-based status when the quit was
 * cut short.
 */
#include "quit_signals.hpp"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tovel::host {
namespace {

// Runs `body` in a child process whose orderly quit takes `quitSeconds` and then exits with 0;
// returns the child's wait status.
int runChild(void (*body)(), unsigned quitSeconds) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Static, so the lambda can read it without a capture.
    static unsigned seconds;
    seconds = quitSeconds;
    installQuitSignals([] {
      ::sleep(seconds);
      _exit(0);
    });
    body();
    ::pause();
    // Reached only if pause returns while the process is still alive, so 9 shows that no quit
    // ended it.
    _exit(9);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(QuitSignals, AFirstSignalQuitsInOrder) {
  for (int signal : {SIGINT, SIGTERM}) {
    // runChild takes a plain function pointer, which only a lambda without captures converts to,
    // so the value travels in a static.
    static int chosen;
    chosen = signal;
    const int status = runChild([] { ::raise(chosen); }, 0);
    ASSERT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
  }
}

TEST(QuitSignals, ASecondSignalWhileQuittingEndsAtOnceWith128PlusItsNumber) {
  // SIGINT is 2 and SIGTERM is 15, giving 130 and 143. In the mixed case the second signal
  // decides.
  const struct {
    int first, second, status;
  } cases[] = {{SIGINT, SIGINT, 130}, {SIGINT, SIGTERM, 143}, {SIGTERM, SIGTERM, 143}};
  for (const auto& c : cases) {
    static int first, second;
    first = c.first;
    second = c.second;
    // The orderly quit sleeps 30 seconds here, so the second signal arrives while it is still
    // under way.
    const int status = runChild(
        [] {
          ::raise(first);
          ::raise(second);
        },
        30);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
}

}  // namespace
}  // namespace tovel::host
