/*
 * Fetches the update feed into memory up to a fixed size, reads it as a manifest and decides
 * whether the running application should be offered that version. The decision uses only its
 * arguments, with no network or disk, and gives three outcomes: an error, nothing to offer, or a
 * PendingUpdate carrying all that an install needs.
 */
#include "update/update_check.hpp"

#include "update/version_order.hpp"

namespace tovel::update {
namespace {

constexpr std::size_t kMaxJoinedReleases = 20;

std::string joinNotes(const Manifest& manifest, const std::string& runningVersion) {
  std::string notes = manifest.notes;
  std::size_t joined = 0;
  for (const auto& entry : manifest.changelog) {
    if (joined == kMaxJoinedReleases) break;
    // Skipped entries do not count towards the limit. Running 1.2, entries 1.4, 1.3 and 1.2
    // contribute the first two.
    if (entry.notes.empty() || compareVersions(entry.version, runningVersion) <= 0) continue;
    if (!notes.empty()) notes += "\n\n";
    notes += entry.notes;
    ++joined;
  }
  return notes;
}

}  // namespace

std::expected<Manifest, std::string> fetchManifest(const std::string& url, const Deadline& deadline,
                                                   const HttpOptions& http) {
  std::string body;
  auto fetched = fetch(
      url, deadline,
      [&body](std::string_view piece) -> std::expected<bool, std::string> {
        // The body never exceeds the limit, so this cannot wrap. With 100 bytes of room, a piece
        // of 100 or more fills it and returns false, ending the read.
        const std::size_t room = kMaxManifestBytes - body.size();
        body.append(piece.substr(0, room));
        return piece.size() < room;
      },
      http);
  if (!fetched) return std::unexpected(fetched.error());
  return readManifest(body);
}

std::expected<std::optional<PendingUpdate>, std::string> decideUpdate(const Manifest& manifest,
                                                                      const std::string& runningVersion,
                                                                      const std::optional<std::string>& putBack) {
  if (manifest.version.empty() || manifest.url.empty()) {
    return std::unexpected(std::string("the update feed is incomplete: it needs a version and an address"));
  }
  if (compareVersions(manifest.version, runningVersion) <= 0) return std::nullopt;
  // Comes after the version test, so an unsigned feed is an error only when it offers something
  // newer.
  if (manifest.signature2.empty()) return std::unexpected("the offered version " + manifest.version + " is not signed");
  // With 1.5 put back while 1.4 runs, 1.5 is not offered again but 1.6 is.
  if (putBack && compareVersions(manifest.version, *putBack) <= 0) return std::nullopt;
  return PendingUpdate{manifest.version, joinNotes(manifest, runningVersion), manifest.date, manifest, runningVersion};
}

}  // namespace tovel::update
