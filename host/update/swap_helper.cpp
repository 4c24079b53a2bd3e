#include "update/swap_helper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "log_line.hpp"
#include "update/state_folder.hpp"

extern char** environ;

namespace tovel::update {
namespace {

// The descriptors the helper finds its request channel and its work folder's lock on.
constexpr int kRequestsFd = 3;
constexpr int kLockFd = 4;

void log(const std::string& text) { host::logLine("update: " + text); }

[[noreturn]] void openApplication(const fs::path& executable) {
  ::close(kLockFd);
  const std::string path = executable.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  ::execv(path.c_str(), argv);
  log("cannot open " + path + ": " + std::strerror(errno));
  ::_exit(1);
}

// Reads requests until the application has ended.
void waitForTheEnd(bool& relaunch, bool& cancel) {
  char bytes[64];
  for (;;) {
    const ssize_t n = ::read(kRequestsFd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      relaunch = relaunch || bytes[i] == kRelaunch;
      cancel = cancel || bytes[i] == kCancel;
    }
    if (cancel) break;
  }
  ::close(kRequestsFd);
}

int swapBundles(const SwapPlan& plan) {
  bool relaunch = false, cancel = false;
  waitForTheEnd(relaunch, cancel);
  if (cancel) {
    removeTree(plan.workFolder);
    return 0;
  }

  const StateFolder state{plan.stateRoot};
  const fs::path kept = state.previousFolder() / plan.bundle.filename();
  removeTree(state.previousFolder());
  std::error_code error;
  fs::create_directory(state.previousFolder(), error);
  // The marker goes first: should the helper die before the exchange, it names a version that is not
  // the one installed, and the next start drops it.
  auto marked = replaceFile(state.marker(), formatMarker({plan.newVersion, kSwapped}));
  if (!error && marked) fs::rename(plan.newBundle, kept, error);
  if (error || !marked || !exchangePaths(kept, plan.bundle)) {
    log("cannot replace " + plan.bundle.string() + ": " +
        (error ? error.message() : !marked ? marked.error() : std::string(std::strerror(errno))));
    fs::remove(state.marker(), error);
    removeTree(state.previousFolder());
    removeTree(plan.workFolder);
    if (relaunch) openApplication(plan.bundle / plan.inBundle);
    return 1;
  }
  log("installed version " + plan.newVersion + " at " + plan.bundle.string());
  removeTree(plan.workFolder);
  if (relaunch) openApplication(plan.bundle / plan.inBundle);
  return 0;
}

}  // namespace

std::expected<StagedSwap, std::string> startSwapHelper(const fs::path& program, const SwapPlan& plan,
                                                       int workLock) {
  int ends[2];
  // A socket rather than a pipe, so that a request sent after the helper died cannot raise SIGPIPE.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return std::unexpected(std::string("cannot start the swap after exit: ") + std::strerror(errno));
  }
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);

  std::vector<std::string> arguments;
  for (const auto& argument : {program.string(), std::string(kSwapHelperFlag), plan.bundle.string(), plan.newBundle.string(),
                               plan.workFolder.string(), plan.stateRoot.string(), plan.inBundle.string(),
                               plan.newVersion}) {
    arguments.push_back(argument);
  }
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // Both descriptors are closed on exec here; in the helper they land on fixed numbers, and nothing
  // else of this process reaches it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int high = std::max({readEnd.get(), workLock, kLockFd}) + 1;
  posix_spawn_file_actions_adddup2(&actions, readEnd.get(), high);
  posix_spawn_file_actions_adddup2(&actions, workLock, high + 1);
  posix_spawn_file_actions_adddup2(&actions, high, kRequestsFd);
  posix_spawn_file_actions_adddup2(&actions, high + 1, kLockFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kLockFd + 1);

  // Its own session, so that the terminal's signals to the application do not reach it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return std::unexpected(std::string("cannot start the swap after exit: ") + std::strerror(failed));
  return StagedSwap{pid, std::move(writeEnd)};
}

int runSwapHelperIfAsked(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], kSwapHelperFlag) != 0) return -1;
  if (argc != 8) {
    log("the swap after exit was started with the wrong arguments");
    return 2;
  }
  return swapBundles({argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]});
}

}  // namespace tovel::update
