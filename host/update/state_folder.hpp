// The updater's own files in the folder beside the bundle (see BundleLocation::stateFolder):
//   work-XXXXXX/      one install's work folder, with a "lock" file held by whoever uses it
//   previous/<Name>   the bundle that was replaced, kept until the new version has shown a window
//   first-run         the marker of a swapped bundle's first run: "version <V>" and "state <S>" lines
//   put-back          the version that was put back after its first run failed
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "update/unique_fd.hpp"

namespace tovel::update {

namespace fs = std::filesystem;

struct StateFolder {
  fs::path root;

  fs::path previousFolder() const { return root / "previous"; }
  fs::path marker() const { return root / "first-run"; }
  fs::path putBackRecord() const { return root / "put-back"; }
};

// A fresh work folder, its lock taken and held by the returned descriptor.
struct WorkFolder {
  fs::path path;
  UniqueFd lock;
};
std::expected<WorkFolder, std::string> makeWorkFolder(const StateFolder& state);

// Removes the work folders nobody holds: those a quit in the middle of an install left behind.
void removeStaleWorkFolders(const StateFolder& state);

// The first-run marker's two states: written by the swap, then taken by the first run.
inline constexpr const char* kSwapped = "swapped";
inline constexpr const char* kStarted = "started";

struct Marker {
  std::string version;
  std::string state;
};
std::optional<Marker> parseMarker(const std::string& text);
std::string formatMarker(const Marker& marker);

// Writes a small file whole, replacing any old one in one step.
std::expected<void, std::string> replaceFile(const fs::path& path, const std::string& text);
std::optional<std::string> readSmallFile(const fs::path& path);

// The version recorded as put back, if any.
std::optional<std::string> readPutBack(const StateFolder& state);

// Exchanges two existing paths in one step (rename with exchange).
bool exchangePaths(const fs::path& a, const fs::path& b);

// Removes a tree without following links; quiet when it is not there.
void removeTree(const fs::path& path);

}  // namespace tovel::update
