/*
 * Keeps the updater's files under one root: locked work folders, the first-run marker and the
 * put-back record. A work folder counts as in use while some process holds the flock on its lock
 * file, so stale ones are found without tracking process numbers. Small records are replaced by
 * rename and bundles by an exchange, so a process that dies midway leaves either the old file or
 * the new one under the name.
 */
#include "update/state_folder.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tovel::update {

std::expected<WorkFolder, std::string> makeWorkFolder(const StateFolder& state) {
  std::error_code error;
  fs::create_directories(state.root, error);
  if (error) return std::unexpected("cannot make " + state.root.string() + ": " + error.message());
  std::string pattern = (state.root / "work-XXXXXX").string();
  // mkdtemp writes the unique ending over the six X characters in place, so pattern holds the real
  // path afterwards.
  if (!::mkdtemp(pattern.data())) return std::unexpected("cannot make a work folder in " + state.root.string() + ": " + std::strerror(errno));
  WorkFolder work{pattern, UniqueFd(::open((fs::path(pattern) / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))};
  // A flock belongs to the open file, not to the process: a duplicate of this descriptor in
  // another process keeps the lock after this one is closed.
  if (!work.lock || ::flock(work.lock.get(), LOCK_EX | LOCK_NB) != 0) {
    removeTree(work.path);
    return std::unexpected("cannot lock the work folder " + work.path.string());
  }
  return work;
}

void removeStaleWorkFolders(const StateFolder& state) {
  std::error_code error;
  // A root that cannot be read sets error, which ends the loop before its first turn.
  for (fs::directory_iterator it(state.root, error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    if (!name.starts_with("work-") || !it->is_directory(error) || it->is_symlink(error)) continue;
    UniqueFd lock(::open((it->path() / "lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    // Held by an install under way or by a swap waiting for its application to end.
    if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
    removeTree(it->path());
  }
}

std::optional<Marker> parseMarker(const std::string& text) {
  Marker marker;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Lines with other beginnings are skipped, and the last of a repeated kind wins. "version 1.5"
    // yields "1.5", the text from position 8 on.
    if (line.starts_with("version ")) marker.version = line.substr(8);
    else if (line.starts_with("state ")) marker.state = line.substr(6);
    start = end + 1;
  }
  // An empty, cut or unknown marker counts as none, so callers only meet a version with one of the
  // two states.
  if (marker.version.empty() || (marker.state != kSwapped && marker.state != kStarted)) return std::nullopt;
  return marker;
}

std::string formatMarker(const Marker& marker) {
  return "version " + marker.version + "\nstate " + marker.state + "\n";
}

std::expected<void, std::string> replaceFile(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".new";
  {
    // The block closes the stream before the rename below, and a failed write returns with the old
    // file untouched.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return std::unexpected("cannot write " + temporary.string());
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) return std::unexpected("cannot write " + path.string() + ": " + error.message());
  return {};
}

std::optional<std::string> readSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

std::optional<std::string> readPutBack(const StateFolder& state) {
  auto text = readSmallFile(state.putBackRecord());
  if (!text) return std::nullopt;
  while (!text->empty() && text->back() == '\n') text->pop_back();
  // A record of line feeds alone names no version.
  if (text->empty()) return std::nullopt;
  return text;
}

// Neither name is missing at any moment, as one would be between two plain renames. Both paths
// must exist on one file system.
bool exchangePaths(const fs::path& a, const fs::path& b) {
#ifdef __APPLE__
  return ::renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) == 0;
#else
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#endif
}

void removeTree(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace tovel::update
