// The crash log: every crash of the process leaves its line and stack, and the process still ends by
// its signal. Each crash happens in a child process (a death test) and the parent reads the log.
#include "shell/crash_log.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log_line.hpp"
#include "temp_folder.hpp"

namespace tovel::shell {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs in the child: the signal's action as a fresh process has it (no handler of the test
// framework or of a sanitizer), then the crash log in `folder`.
void installFresh(const fs::path& folder) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, SIG_DFL);
  if (!installCrashLog(folder.string())) _exit(3);
}

// Read through volatile objects, so the compiler sees neither the null nor the numbers.
int* volatile nowhere = nullptr;
volatile int one = 1;
volatile int zero = 0;
volatile bool deeper = true;

// The crashes are the point here: the sanitizers must not stop them first.
#define TOVEL_REAL_CRASH [[gnu::no_sanitize("address", "undefined"), gnu::noinline]]
TOVEL_REAL_CRASH void writeThroughNull() { *nowhere = 1; }
TOVEL_REAL_CRASH void divideByZero() {
  volatile int quotient = one / zero;
  (void)quotient;
}
TOVEL_REAL_CRASH void touchBeyondTheFile() {
  // A mapped page past the end of its file cannot be read.
  char name[] = "/tmp/tovel-crash-bus.XXXXXX";
  const int file = ::mkstemp(name);
  ::unlink(name);
  auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0));
  (void)page[0];
}
TOVEL_REAL_CRASH int recurseForever(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return deeper ? recurseForever(depth + 1) + frame[0] : 0;
}
void overflowTheStack() { recurseForever(0); }

struct Crash {
  const char* what;
  int signal;
  const char* name;
  void (*crash)();
};

class CrashLogTest : public ::testing::Test {
 protected:
  test::TempFolder temp;
  fs::path folder = temp.path() / "state" / "tovel" / "log";
  fs::path log = folder / kCrashLogName;
};

TEST_F(CrashLogTest, EachCrashIsLoggedAndStillEndsTheProcessByItsSignal) {
  const Crash crashes[] = {
      {"a write through a null pointer", SIGSEGV, "SIGSEGV", writeThroughNull},
      {"a stack overflow, handled on the alternate stack", SIGSEGV, "SIGSEGV", overflowTheStack},
      {"a mapped page past the end of its file", SIGBUS, "SIGBUS", touchBeyondTheFile},
      {"an illegal instruction", SIGILL, "SIGILL", [] { __builtin_trap(); }},
      {"an integer division by zero", SIGFPE, "SIGFPE", divideByZero},
      {"abort()", SIGABRT, "SIGABRT", [] { std::abort(); }},
      {"a signal the process sends itself", SIGBUS, "SIGBUS", [] { ::raise(SIGBUS); }},
  };
  for (const auto& crash : crashes) {
    SCOPED_TRACE(crash.what);
    fs::remove_all(temp.path() / "state");
    const std::time_t before = std::time(nullptr);
    EXPECT_EXIT(
        {
          installFresh(folder);
          crash.crash();
          _exit(0);
        },
        ::testing::KilledBySignal(crash.signal), "");
    const std::time_t after = std::time(nullptr);

    const std::string text = readAll(log);
    const std::string first = text.substr(0, text.find('\n'));
    bool stampIsNow = false;
    for (std::time_t when = before; when <= after; ++when) {
      stampIsNow |= first == host::formatLogLine(when, std::string("crashed by ") + crash.name + " (signal " +
                                                            std::to_string(crash.signal) + ")");
    }
    EXPECT_TRUE(stampIsNow) << first;
    EXPECT_NE(text.find("host_tests("), std::string::npos) << "no stack trace:\n" << text;
    EXPECT_TRUE(text.ends_with("\n\n")) << "the report should end with an empty line";
  }
}

TEST_F(CrashLogTest, FolderAndFileAreMadeForTheOwnerOnly) {
  EXPECT_EXIT(
      {
        installFresh(folder);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ASSERT_TRUE(fs::exists(log));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CrashLogTest, ALogPastTheLimitIsEmptiedAtStartAndOneAtItIsKept) {
  struct Case {
    std::int64_t size;
    bool kept;
  };
  for (const Case c : {Case{kCrashLogLimit, true}, Case{kCrashLogLimit + 1, false}}) {
    SCOPED_TRACE(c.size);
    fs::create_directories(folder);
    std::ofstream(log, std::ios::binary | std::ios::trunc) << std::string(static_cast<std::size_t>(c.size), 'x');
    EXPECT_EXIT(
        {
          installFresh(folder);
          std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const std::string text = readAll(log);
    if (c.kept) {
      EXPECT_EQ(text.substr(0, static_cast<std::size_t>(c.size)), std::string(static_cast<std::size_t>(c.size), 'x'));
      EXPECT_NE(text.find("crashed by SIGABRT", static_cast<std::size_t>(c.size)), std::string::npos);
    } else {
      EXPECT_TRUE(std::regex_search(text, std::regex("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d crashed by SIGABRT")))
          << text.substr(0, 80);
    }
  }
}

// Stands for the JavaScript engine's handler, which the crash log's handler replaces and passes on
// to: it notes that it ran in the log, then either gives up (default action, as the engine does for
// a fault that is not its own) or deals with the signal and returns.
bool previousDealsWithIt = false;
int previousLog = -1;
extern "C" void previousHandler(int signal, siginfo_t*, void*) {
  static const char note[] = "previous handler ran\n";
  [[maybe_unused]] const auto n = ::write(previousLog, note, sizeof note - 1);
  if (!previousDealsWithIt) std::signal(signal, SIG_DFL);
}

void installPreviousThenCrashLog(const fs::path& folder, const fs::path& log, bool dealsWithIt) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, SIG_DFL);
  fs::create_directories(folder);
  previousLog = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  previousDealsWithIt = dealsWithIt;
  struct sigaction action {};
  action.sa_sigaction = previousHandler;
  action.sa_flags = SA_SIGINFO;
  ::sigaction(SIGSEGV, &action, nullptr);
  if (!installCrashLog(folder.string())) _exit(3);
}

TEST_F(CrashLogTest, TheReplacedHandlerRunsAfterTheReportAndMayEndTheProcessOrLetItGoOn) {
  EXPECT_EXIT(
      {
        installPreviousThenCrashLog(folder, log, false);
        writeThroughNull();
        _exit(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  std::string text = readAll(log);
  const auto report = text.find("crashed by SIGSEGV");
  ASSERT_NE(report, std::string::npos) << text;
  EXPECT_NE(text.find("previous handler ran", report), std::string::npos) << text;

  // A signal the replaced handler deals with ends nothing; a later one is reported again.
  fs::remove(log);
  EXPECT_EXIT(
      {
        installPreviousThenCrashLog(folder, log, true);
        ::raise(SIGSEGV);
        ::raise(SIGSEGV);
        _exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  text = readAll(log);
  const auto second = text.find("crashed by SIGSEGV", text.find("crashed by SIGSEGV") + 1);
  EXPECT_NE(second, std::string::npos) << text;
}

TEST(CrashLogTime, CivilTimeMatchesTheCalendar) {
  // Leap days of a century leap year and of an ordinary one, the day after one in a century that is
  // no leap year, and both sides of 1970.
  for (const long long seconds : {0LL, 951782400LL, 951868799LL, 1709164800LL, 4107542400LL, 253402300799LL,
                                  -1LL, -2208988800LL, 1735689599LL}) {
    SCOPED_TRACE(seconds);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y/%m/%d %H:%M:%S", &utc);
    char got[kCivilTimeLength + 1];
    formatCivilTime(seconds, got);
    EXPECT_STREQ(got, expected);
  }
}

TEST(CrashLogFolder, UnderTheUsersStateFolder) {
  struct Case {
    const char* state;  // nullptr: not set
    const char* expected;
  };
  const Case cases[] = {
      {"/state", "/state/tovel/log"},
      {nullptr, "/home/someone/.local/state/tovel/log"},
      {"relative/state", "/home/someone/.local/state/tovel/log"},  // not absolute: ignored
  };
  const char* savedHome = std::getenv("HOME");
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const std::string home = savedHome ? savedHome : "";
  const std::string state = savedState ? savedState : "";
  ::setenv("HOME", "/home/someone", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state ? c.state : "(unset)");
    if (c.state) {
      ::setenv("XDG_STATE_HOME", c.state, 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    EXPECT_EQ(applicationLogFolder("tovel"), c.expected);
  }
  savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
  savedState ? ::setenv("XDG_STATE_HOME", state.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace tovel::shell
