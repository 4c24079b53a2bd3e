/*
 * Carries an update from the feed to a swapped bundle, and back again if the new version fails to
 * start. An install builds the new bundle in a locked work folder, from a delta or the full
 * archive, and leaves the exchange to a helper process that waits for this one to end. On the next
 * launch atStart must run before firstRunWentWell: it claims the first-run marker that the latter
 * clears, or restores the previous bundle. The mutex guards the staged helper and the claimed
 * marker.
 */
#include "update/updater.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "log_line.hpp"
#include "update/archive_unpack.hpp"
#include "update/delta_file.hpp"
#include "update/download.hpp"
#include "update/version_order.hpp"

namespace tovel::update {
namespace {

void log(const std::string& text) { host::logLine("update: " + text); }

// The only entry of `folder`, when it has exactly one.
std::optional<fs::path> onlyEntry(const fs::path& folder) {
  std::error_code error;
  std::optional<fs::path> only;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // A second entry settles the answer, so the rest is not read.
    if (only) return std::nullopt;
    only = it->path();
  }
  if (error) return std::nullopt;
  return only;
}

// The request must go before the close: to the helper, a closed channel alone means the
// application has ended and the swap may begin. MSG_NOSIGNAL covers a helper that already died.
void cancelSwap(StagedSwap& staged) {
  const char request = kCancel;
  ::send(staged.requests.get(), &request, 1, MSG_NOSIGNAL);
  staged.requests.reset();
  // Waits until the helper has removed its work folder and exited, and reaps it so that no zombie
  // stays; a signal only restarts the wait.
  while (::waitpid(staged.helper, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Updater::Updater(UpdateSettings settings) : settings_(std::move(settings)) {
  bundle_ = findBundle(settings_.executable);
  runningVersion_ = bundle_ ? bundleVersion(*bundle_, settings_.buildVersion) : settings_.buildVersion;
}

Updater::~Updater() = default;

std::string Updater::target() const { return settings_.target.empty() ? "darwin-amd64" : settings_.target; }

bool Updater::enabled() const {
  if (settings_.feedUrl.empty() || settings_.publicKey.empty()) return false;
  if (!settings_.releaseBuild && !settings_.productionEnvironment) return false;
  if (!bundle_) return false;
  // The updater writes beside the bundle.
  std::string probe = (bundle_->bundle.parent_path() / ".tovel-write-test-XXXXXX").string();
  // Creating a real folder tests what permission bits alone cannot show, such as a read-only
  // volume.
  if (!::mkdtemp(probe.data())) return false;
  ::rmdir(probe.c_str());
  return true;
}

std::expected<std::optional<PendingUpdate>, std::string> Updater::check(const Deadline& deadline) {
  auto manifest = fetchManifest(settings_.feedUrl, deadline, settings_.http);
  if (!manifest) return std::unexpected(manifest.error());
  // Without a bundle there is no state folder to read a put-back version from.
  return decideUpdate(*manifest, runningVersion_, bundle_ ? readPutBack(state()) : std::nullopt);
}

std::expected<void, std::string> Updater::install(const PendingUpdate& update, const Deadline& deadline) {
  if (deadline.passed()) return std::unexpected(std::string(kDeadlinePassed));
  if (!bundle_) return std::unexpected(std::string("the application does not run from a bundle"));
  auto key = parsePublicKey(settings_.publicKey);
  if (!key) return std::unexpected(key.error());
  auto work = makeWorkFolder(state());
  if (!work) return std::unexpected(work.error());

  // The first delta from exactly the running version, else the full archive.
  const auto& deltas = update.manifest.deltas;
  // Matched as exact text, not by version order, since a delta applies only to the version it was
  // made from.
  const auto delta = std::find_if(deltas.begin(), deltas.end(),
                                  [&](const DeltaRecord& record) { return record.from == update.runningVersion; });
  // Starting as a failure lets the archive branch below serve both cases: no fitting delta, and a
  // delta that failed.
  std::expected<fs::path, std::string> built = std::unexpected(std::string("no delta"));
  if (delta != deltas.end()) {
    built = tryDelta(update, *delta, *key, *work, deadline);
    // A failed delta normally falls back to the archive, but not once the time is used up.
    if (!built && deadline.passed()) {
      removeTree(work->path);
      return std::unexpected(std::string(kDeadlinePassed));
    }
    if (!built) log("the delta from " + delta->from + " failed, taking the full archive: " + built.error());
  }
  if (!built) built = fullArchive(update, *key, *work, deadline);
  // A bundle finished too late is not staged, so an install reported as timed out leaves no swap
  // waiting.
  if (built && deadline.passed()) built = std::unexpected(std::string(kDeadlinePassed));
  if (!built) {
    removeTree(work->path);
    return std::unexpected(built.error());
  }
  // Copied first because work is moved into stage, which closes this process's lock descriptor on
  // return. After a successful start the helper's duplicate keeps the folder locked.
  const fs::path workPath = work->path;
  if (auto staged = stage(update, *built, std::move(*work)); !staged) {
    removeTree(workPath);
    return staged;
  }
  return {};
}

std::expected<fs::path, std::string> Updater::tryDelta(const PendingUpdate& update, const DeltaRecord& record,
                                                       const PublicKey& key, const WorkFolder& work,
                                                       const Deadline& deadline) {
  const fs::path file = work.path / "delta";
  const fs::path folder = work.path / "from-delta";
  // The lambda gathers every early return, so the cleanup after it runs on success and failure
  // alike.
  auto built = [&]() -> std::expected<fs::path, std::string> {
    // The expected statement names both versions, so a delta signed for another pair is not
    // accepted for this one.
    const SignedFile signedFile{record.url, record.size, record.signature2,
                                {settings_.appId, FileKind::delta, target(), update.version, record.from, {}}};
    if (auto downloaded = downloadSigned(signedFile, file, key, deadline, settings_.http); !downloaded) {
      return std::unexpected(downloaded.error());
    }
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected("cannot open the delta: " + std::string(std::strerror(errno)));
    auto index = readDeltaIndex(fd.get(), static_cast<std::uint64_t>(record.size), record.from, update.version);
    if (!index) return std::unexpected(index.error());
    if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected("cannot make " + folder.string());
    const fs::path newBundle = folder / bundle_->bundle.filename();
    // The installed bundle is the source, and the result is written apart from it in the work
    // folder.
    if (auto made = buildFromDelta(fd.get(), *index, bundle_->bundle, newBundle, deadline, kMaxUnpackedBytes); !made) {
      return std::unexpected(made.error());
    }
    return folder;
  }();
  std::error_code ignored;
  fs::remove(file, ignored);
  // A half-built bundle is dropped before the archive is tried in the same work folder.
  if (!built) removeTree(folder);
  return built;
}

std::expected<fs::path, std::string> Updater::fullArchive(const PendingUpdate& update, const PublicKey& key,
                                                          const WorkFolder& work, const Deadline& deadline) {
  const fs::path file = work.path / "archive.tar.gz";
  const fs::path folder = work.path / "from-archive";
  // An archive has no starting version, so that field stays empty in its statement.
  const SignedFile signedFile{update.manifest.url, update.manifest.size, update.manifest.signature2,
                              {settings_.appId, FileKind::archive, target(), update.version, "", {}}};
  if (auto downloaded = downloadSigned(signedFile, file, key, deadline, settings_.http); !downloaded) {
    return std::unexpected(downloaded.error());
  }
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected("cannot make " + folder.string());
  // Failures here leave partial files behind; install removes the whole work folder.
  if (auto unpacked = unpackArchive(file, folder, deadline); !unpacked) return std::unexpected(unpacked.error());
  std::error_code ignored;
  fs::remove(file, ignored);
  return folder;
}

std::expected<void, std::string> Updater::stage(const PendingUpdate& update, const fs::path& built, WorkFolder work) {
  const auto only = onlyEntry(built);
  std::error_code error;
  // symlink_status looks at the entry itself, so a link to a bundle is refused like a plain file.
  if (!only || !only->filename().string().ends_with(".app") || !fs::is_directory(fs::symlink_status(*only, error))) {
    return std::unexpected(std::string("the update holds no application bundle"));
  }
  // The swap relaunches and the first start rolls back through this program, so it must be there.
  if (!fs::is_regular_file(fs::symlink_status(*only / bundle_->inBundle, error))) {
    return std::unexpected("the update's bundle holds no " + bundle_->inBundle.string());
  }
  const SwapPlan plan{bundle_->bundle, *only, work.path, state().root, bundle_->inBundle, update.version};
  // Started before the earlier helper is cancelled, so if this fails an update staged before stays
  // staged.
  auto started = startSwapHelper(settings_.helperProgram, plan, work.lock.get());
  if (!started) return std::unexpected(started.error());

  std::lock_guard lock(mutex_);
  // Only one helper may remain, or two would exchange the same bundle after exit. The lock is held
  // while the cancelled one finishes.
  if (staged_) cancelSwap(*staged_);
  staged_ = std::move(*started);
  log("version " + update.version + " is staged to replace " + bundle_->bundle.string() + " after exit");
  return {};
}

bool Updater::relaunchAfterSwap() {
  std::lock_guard lock(mutex_);
  if (!staged_) return false;
  const char request = kRelaunch;
  // True means the request was handed to the channel, not that the swap has happened; that waits
  // for this process to end.
  return ::send(staged_->requests.get(), &request, 1, MSG_NOSIGNAL) == 1;
}

std::optional<fs::path> Updater::atStart() {
  if (!bundle_) return std::nullopt;
  const StateFolder files = state();
  std::error_code error;
  if (!fs::is_directory(files.root, error)) return std::nullopt;
  removeStaleWorkFolders(files);

  UniqueFd marker(::open(files.marker().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!marker) {
    // No marker means no first run is pending, so a leftover previous bundle has no further use.
    removeTree(files.previousFolder());
    return std::nullopt;
  }
  // Held by a first run of the new version that is still starting in another instance.
  if (::flock(marker.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  char text[512];
  const ssize_t n = ::pread(marker.get(), text, sizeof text - 1, 0);
  // An empty or unreadable marker becomes none and is forgotten below.
  const auto read = n > 0 ? parseMarker(std::string(text, static_cast<std::size_t>(n))) : std::nullopt;
  const auto forget = [&] {
    fs::remove(files.marker(), error);
    removeTree(files.previousFolder());
  };
  // A marker for 2.0 found while 1.9 runs belongs to a swap that did not take place, so it must
  // not trigger a rollback.
  if (!read || compareVersions(read->version, runningVersion_) != 0) {
    forget();
    return std::nullopt;
  }

  if (read->state == kSwapped) {
    const std::string started = formatMarker({read->version, kStarted});
    // Rewritten in place because the flock belongs to this open file; replaceFile would put a new,
    // unlocked file under the name.
    if (::ftruncate(marker.get(), 0) == 0 && ::pwrite(marker.get(), started.data(), started.size(), 0) > 0) {
      ::fsync(marker.get());
    }
    std::lock_guard lock(mutex_);
    // Keeping the descriptor keeps the lock, so other instances leave the marker alone. If this
    // process dies, the lock goes with it and the next start finds "started".
    firstRun_ = std::move(marker);
    return std::nullopt;
  }

  // The first run ended before it showed a window and without quitting normally.
  const fs::path kept = files.previousFolder() / bundle_->bundle.filename();
  // After the exchange the failed version lies in the previous folder, where forget removes it.
  if (!fs::is_directory(fs::symlink_status(kept, error)) || !exchangePaths(kept, bundle_->bundle)) {
    log("version " + read->version + " did not start, and the previous version cannot be put back");
    forget();
    return std::nullopt;
  }
  // Written only after the exchange worked, so check stops offering just versions that were really
  // put back. A failed write is logged, and the rollback still stands.
  if (auto recorded = replaceFile(files.putBackRecord(), read->version + "\n"); !recorded) log(recorded.error());
  forget();
  log("version " + read->version + " did not start; the previous version is back");
  // This process still runs the failed version's code; the path returned is the executable of the
  // restored bundle.
  return bundle_->bundle / bundle_->inBundle;
}

void Updater::firstRunWentWell() {
  std::lock_guard lock(mutex_);
  // Nothing is held on an ordinary start or after an earlier call, so repeated calls do nothing.
  if (!firstRun_) return;
  const StateFolder files = state();
  std::error_code ignored;
  // The marker goes before the previous bundle. Stopped in between, the next start finds no marker
  // and clears the rest; the other order would leave a "started" marker with nothing to put back.
  fs::remove(files.marker(), ignored);
  removeTree(files.previousFolder());
  firstRun_.reset();
}

}  // namespace tovel::update
