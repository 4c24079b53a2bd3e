// The application's updater: whether updating is enabled, the check, the install (delta first, else the
// full archive) with the swap after exit, and the first start after an update.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "update/bundle_location.hpp"
#include "update/deadline.hpp"
#include "update/http_fetch.hpp"
#include "update/state_folder.hpp"
#include "update/statement.hpp"
#include "update/swap_helper.hpp"
#include "update/update_check.hpp"

namespace tovel::update {

struct UpdateSettings {
  std::string appId;
  std::string feedUrl;
  std::string publicKey;  // standard base64 of 32 bytes
  std::string target;     // empty: "darwin-amd64"
  std::string buildVersion;
  bool releaseBuild = false;
  bool productionEnvironment = false;  // a development build told by its environment that it runs as production
  std::filesystem::path executable;    // the running program, links resolved
  std::filesystem::path helperProgram; // runs the swap after exit (see runSwapHelperIfAsked)
  HttpOptions http;
};

class Updater {
 public:
  explicit Updater(UpdateSettings settings);
  // A staged update stays with its helper, which swaps once this process has ended.
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // A feed and a key, a release build (or one that runs as production), run from a bundle whose folder
  // can be written to.
  bool enabled() const;
  const std::string& runningVersion() const { return runningVersion_; }

  std::expected<std::optional<PendingUpdate>, std::string> check(const Deadline& deadline);
  // Leaves the new bundle staged, to replace the running one once the process has ended. A later
  // install replaces an earlier staged one.
  std::expected<void, std::string> install(const PendingUpdate& update, const Deadline& deadline);
  // Asks the staged update's helper to open the new version after the swap; false when none is staged.
  bool relaunchAfterSwap();

  // At start: removes stale work folders; on the first start of a swapped version takes the first run's
  // lock; on the start after a first run that ended too soon puts the previous bundle back and answers
  // the program to run in place of this one.
  std::optional<std::filesystem::path> atStart();
  // A window was shown, or the application quit normally: the first run went well.
  void firstRunWentWell();

 private:
  std::expected<std::filesystem::path, std::string> tryDelta(const PendingUpdate& update, const DeltaRecord& record,
                                                             const PublicKey& key, const WorkFolder& work,
                                                             const Deadline& deadline);
  std::expected<std::filesystem::path, std::string> fullArchive(const PendingUpdate& update, const PublicKey& key,
                                                                const WorkFolder& work, const Deadline& deadline);
  std::expected<void, std::string> stage(const PendingUpdate& update, const std::filesystem::path& built,
                                         WorkFolder work);
  StateFolder state() const { return StateFolder{bundle_->stateFolder()}; }
  std::string target() const;

  UpdateSettings settings_;
  std::optional<BundleLocation> bundle_;
  std::string runningVersion_;

  std::mutex mutex_;
  std::optional<StagedSwap> staged_;
  UniqueFd firstRun_;  // the first-run marker's lock, while a first run is under way
};

}  // namespace tovel::update
