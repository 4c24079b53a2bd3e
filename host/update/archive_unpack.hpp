// Unpacking the full archive (a gzip stream of a tar archive) into the work folder. Only regular files,
// symbolic links and folders are written, each by our own code beneath the target folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string>

#include "update/deadline.hpp"

namespace tovel::update {

inline constexpr std::uint64_t kMaxUnpackedBytes = 8589934592;

// One tar entry as read from the archive.
struct ArchiveEntry {
  enum class Type { file, link, folder, hardLink, other };
  Type type = Type::other;
  std::string name;
  std::string linkTarget;
  mode_t mode = 0;
  bool hasName = true;  // false when the archive gave no name
};

// What to write for an entry that passes the rules.
struct EntryPlan {
  ArchiveEntry::Type type = ArchiveEntry::Type::other;
  std::string path;   // cleaned
  std::string target; // for a link
  mode_t mode = 0;    // for a file: its permission bits (the low nine)
};

// The rules every entry must pass before anything of it is written: a clean inside path other than ".",
// a link that stays inside, and no hard links, devices, FIFOs or sockets.
std::expected<EntryPlan, std::string> planArchiveEntry(const ArchiveEntry& entry);

// Unpacks the archive at `archivePath` into the existing folder `into`.
std::expected<void, std::string> unpackArchive(const std::string& archivePath, const std::string& into,
                                               const Deadline& deadline);

}  // namespace tovel::update
