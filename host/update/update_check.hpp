// The update check: fetch the feed, read its manifest and decide whether it offers an update.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "update/deadline.hpp"
#include "update/http_fetch.hpp"
#include "update/manifest.hpp"

namespace tovel::update {

// What a check yields when a newer version is offered.
struct PendingUpdate {
  std::string version;  // as written in the manifest
  std::string notes;    // this release's notes and those of newer earlier releases
  std::string date;
  Manifest manifest;
  std::string runningVersion;
};

// Reads at most the first kMaxManifestBytes of the feed's body as one manifest.
std::expected<Manifest, std::string> fetchManifest(const std::string& url, const Deadline& deadline,
                                                   const HttpOptions& http);

// The decision on a manifest: none when its version is not newer than the running one, or not newer
// than a version that was put back; an error when it is incomplete or a newer version is unsigned.
std::expected<std::optional<PendingUpdate>, std::string> decideUpdate(const Manifest& manifest,
                                                                      const std::string& runningVersion,
                                                                      const std::optional<std::string>& putBack);

}  // namespace tovel::update
