// The delta file: a magic line, the index length as LEB128, the index (raw DEFLATE of a JSON object
// listing every path of the new bundle) and the data area, the entries' data one after another, ending
// exactly at the end of the file.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "update/deadline.hpp"

namespace tovel::update {

// The first line of every delta file; the maker's delta tool writes the same.
inline constexpr std::string_view kDeltaMagic = "tovel-bundle-delta/1\n";
inline constexpr std::uint64_t kMaxDeltaIndexBytes = 16777216;

struct DeltaEntry {
  std::string path;
  bool dir = false;
  std::string link;  // a link's target; empty for anything else
  std::uint32_t mode = 0;
  std::int64_t size = 0;
  std::string sha256;
  std::string from;  // the old file to build from
  std::int64_t data = 0;
  std::uint64_t dataOffset = 0;  // where its data starts in the file
};

struct DeltaIndex {
  std::string from;
  std::string version;
  std::vector<DeltaEntry> entries;
};

// Reads the index of the delta file open at `fd`, `fileSize` bytes long, and checks every entry and the
// data area before anything is written. `from` and `version` are what the index must name.
std::expected<DeltaIndex, std::string> readDeltaIndex(int fd, std::uint64_t fileSize, const std::string& from,
                                                      const std::string& version);

// Builds the new bundle at `newBundle` (a folder that must not exist yet) from a checked index, reading
// old files beneath `oldBundle`. Built files together may not pass `maxTotalBytes`.
std::expected<void, std::string> buildFromDelta(int fd, const DeltaIndex& index, const std::string& oldBundle,
                                                const std::string& newBundle, const Deadline& deadline,
                                                std::uint64_t maxTotalBytes);

}  // namespace tovel::update
