// The swap after exit: a separate process, started when an update is staged, that waits for the
// application to end, exchanges the running bundle with the new one in one step, opens the application
// again when asked to and removes the work folder.
//
// It learns of the application's end from a connected socket pair, used as a pipe: the application
// holds one end (closed on exec, so no other program keeps it), and the helper reads until the end of
// the stream, which comes when the process has ended, however it ended. A handle like this cannot be
// reused by another process, as a process number can. Bytes on it carry requests: kRelaunch, kCancel.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

#include "update/unique_fd.hpp"

namespace tovel::update {

// The first argument after the program that makes it the swap helper.
inline constexpr const char* kSwapHelperFlag = "--tovel-update-swap";

inline constexpr char kRelaunch = 'R';
inline constexpr char kCancel = 'C';

struct SwapPlan {
  std::filesystem::path bundle;      // the running bundle, replaced in place
  std::filesystem::path newBundle;   // the staged bundle inside the work folder
  std::filesystem::path workFolder;
  std::filesystem::path stateRoot;   // the updater's folder beside the bundle
  std::filesystem::path inBundle;    // the executable inside a bundle, to relaunch
  std::string newVersion;
};

struct StagedSwap {
  pid_t helper = -1;
  UniqueFd requests;  // the application's end
};

// Starts `program` as the helper (it must call runSwapHelperIfAsked first thing), handing it the read
// end and `workLock` (the work folder's lock, which it then holds until it is done).
std::expected<StagedSwap, std::string> startSwapHelper(const std::filesystem::path& program,
                                                       const SwapPlan& plan, int workLock);

// The helper's own entry: when `argv` names kSwapHelperFlag after the program, runs the swap and
// returns its exit status (or does not return when it opens the new version); otherwise -1.
int runSwapHelperIfAsked(int argc, char** argv);

}  // namespace tovel::update
