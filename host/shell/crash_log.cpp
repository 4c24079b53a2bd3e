#include "shell/crash_log.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tovel::shell {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// What the handler reads; set before it is installed, never changed after.
int logFile = -1;
long utcOffsetSeconds = 0;
struct sigaction replaced[NSIG];
std::atomic_flag reporting = ATOMIC_FLAG_INIT;

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "a signal";
  }
}

// A line put together without the allocator or the C library's formatting, neither of which may be
// used in a signal handler.
class Line {
 public:
  void text(const char* part) {
    while (*part && size_ < sizeof buffer_) buffer_[size_++] = *part++;
  }
  void number(unsigned value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0 && size_ < sizeof buffer_) buffer_[size_++] = digits[--count];
  }
  void writeTo(int file) const {
    for (std::size_t done = 0; done < size_;) {
      const ssize_t n = ::write(file, buffer_ + done, size_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  char buffer_[160];
  std::size_t size_ = 0;
};

// Local time from the clock and the offset from UTC taken at start: localtime_r may take locks and
// read files, which a signal handler must not.
void addLocalTime(Line& line) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char stamp[kCivilTimeLength + 1];
  formatCivilTime(static_cast<long long>(now.tv_sec) + utcOffsetSeconds, stamp);
  line.text(stamp);
}

void writeReport(int signal) {
  Line line;
  addLocalTime(line);
  line.text(" crashed by ");
  line.text(signalName(signal));
  line.text(" (signal ");
  line.number(static_cast<unsigned>(signal));
  line.text(")\n");
  line.writeTo(logFile);
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, logFile);
  Line end;
  end.text("\n");
  end.writeTo(logFile);
}

bool isHandler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

extern "C" void onCrash(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  // One report at a time, even when several threads crash together.
  if (!reporting.test_and_set()) writeReport(signal);

  const struct sigaction& before = replaced[signal];
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signal, info, context);
  } else if (isHandler(before)) {
    before.sa_handler(signal);
  } else {
    // A crash cannot be ignored: what came before was, in effect, the default.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
  }
  // Once the signal's action is the default (set above, or by a replaced handler that did not handle
  // the signal), the process ends by it: a fault happens again when this returns, and a signal that
  // was raised or sent is raised again here and arrives as soon as this handler returns.
  // A replaced handler that dealt with the signal itself leaves ours in place, and the process goes on.
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  if (isHandler(now)) {
    reporting.clear();
  } else {
    ::raise(signal);
  }
  errno = savedErrno;
}

// The handler's own stack, so that it can still run when the crash is a stack overflow. A stack that
// someone else set up for this thread is kept.
void useAlternateStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  const long wanted = ::sysconf(_SC_SIGSTKSZ);
  const std::size_t size = std::max<std::size_t>(64 * 1024, wanted > 0 ? static_cast<std::size_t>(wanted) : 0);
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  ::sigaltstack(&stack, nullptr);
}

bool makeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

void formatCivilTime(long long seconds, char* out) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  // Days since 1970-01-01 to a date of the proleptic Gregorian calendar, counted in eras of 400 years
  // from 0000-03-01 so that a leap day ends each year.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const long long month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const long long fields[] = {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  const char separators[] = {'/', '/', ' ', ':', ':', '\0'};
  for (int i = 0; i < 6; ++i) {
    for (int digit = widths[i] - 1; digit >= 0; --digit) {
      long long value = fields[i];
      for (int k = 0; k < digit; ++k) value /= 10;
      *out++ = static_cast<char>('0' + value % 10);
    }
    *out++ = separators[i];
  }
}

std::string applicationLogFolder(const std::string& name) {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    base = std::string(home) + "/.local/state";
  }
  return base + "/" + name + "/log";
}

bool installCrashLog(const std::string& folder) {
  if (folder.empty() || !makeFolders(folder)) return false;
  const std::string path = folder + "/" + kCrashLogName;
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return false;
  struct stat status {};
  if (::fstat(file, &status) == 0 && status.st_size > kCrashLogLimit) {
    [[maybe_unused]] const int emptied = ::ftruncate(file, 0);
  }
  logFile = file;

  const std::time_t started = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&started, &local);
  utcOffsetSeconds = local.tm_gmtoff;
  // The first backtrace loads the unwinder, which allocates; that must not happen in the handler.
  void* frame[1];
  ::backtrace(frame, 1);
  useAlternateStack();

  struct sigaction action {};
  action.sa_sigaction = onCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kCrashSignals) ::sigaction(signal, &action, &replaced[signal]);
  return true;
}

}  // namespace tovel::shell
