// The application's crash log: a line and a stack trace for each crash of the process, written from
// the signal handler itself, so only with calls that are safe there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovel::shell {

// At start a log larger than this is emptied.
inline constexpr std::int64_t kCrashLogLimit = 1024 * 1024;
inline constexpr const char* kCrashLogName = "crash.log";

// Writes `seconds` since 1970-01-01 00:00 as "YYYY/MM/DD HH:MM:SS" and a terminating zero into `out`
// (kCivilTimeLength + 1 characters), by arithmetic alone, so that a signal handler may call it.
// Years 0 to 9999.
inline constexpr std::size_t kCivilTimeLength = 19;
void formatCivilTime(long long seconds, char* out);

// The log folder of application `name` under the user's state folder: $XDG_STATE_HOME/<name>/log,
// or ~/.local/state/<name>/log. Empty when there is no home folder.
std::string applicationLogFolder(const std::string& name);

// Opens `folder`/crash.log for appending (the folder and file are made when missing, owner-only; a
// log past kCrashLogLimit is emptied) and installs a handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT that writes "YYYY/MM/DD HH:MM:SS crashed by SIGSEGV (signal 11)", the stack trace and an
// empty line, then passes the signal on to the handler it replaced, so that the process still ends
// by that signal. The handler runs on an alternate signal stack, which is set up for the calling
// thread: call it on the main thread, after any library that installs handlers of its own has done
// so. Returns false, installing nothing, when the log cannot be opened. Call once.
bool installCrashLog(const std::string& folder);

}  // namespace tovel::shell
