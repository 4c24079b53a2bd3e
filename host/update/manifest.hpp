// The update feed's document: what version is offered, where its archive and deltas are, and their
// signatures.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::update {

// A longer feed body is cut at this length before it is read.
inline constexpr std::size_t kMaxManifestBytes = 1048576;

struct DeltaRecord {
  std::string from;  // the running version it applies to, compared exactly
  std::string url;
  std::int64_t size = 0;
  std::string signature2;  // base64 Ed25519 signature over the delta's statement
};

struct ChangelogEntry {
  std::string version;
  std::string notes;
};

struct Manifest {
  std::string version;
  std::string url;  // the full archive
  std::int64_t size = 0;
  std::string signature2;
  std::string notes;
  std::vector<ChangelogEntry> changelog;
  std::string date;  // as written when it is an RFC 3339 time, else empty
  std::vector<DeltaRecord> deltas;
};

// Reads one manifest object. Member names match exactly, a name given twice fails, unknown members are
// ignored, null counts as absent, and every known member must have its type ("size" a 64-bit integer);
// only a "changelog" that is not a list of {version, notes} texts counts as empty instead of failing.
std::expected<Manifest, std::string> readManifest(std::string_view text);

// True for an RFC 3339 time such as "2024-05-01T12:00:00Z" or "2024-05-01T12:00:00.5+08:00".
bool isRfc3339Time(std::string_view text);

}  // namespace tovel::update
