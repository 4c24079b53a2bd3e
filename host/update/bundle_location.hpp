// Where the running application bundle is (<Name>.app/Contents/MacOS/<executable>), which version it
// holds (Contents/Info.plist), and where the updater keeps its own files beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovel::update {

struct BundleLocation {
  std::filesystem::path bundle;      // the ".app" folder
  std::filesystem::path executable;  // the running file, links resolved
  std::filesystem::path inBundle;    // the executable's path inside the bundle ("Contents/MacOS/tovel")

  std::filesystem::path infoPlist() const { return bundle / "Contents" / "Info.plist"; }
  // The updater's folder beside the bundle: work folders, the kept previous bundle, the first-run
  // marker and the put-back record.
  std::filesystem::path stateFolder() const;
};

// The bundle around an executable's real path: its last three components taken away, what is left
// must end in ".app". None when the program does not run from a bundle.
std::optional<BundleLocation> findBundle(const std::filesystem::path& executable);

// The CFBundleShortVersionString of an XML property list; none when it has none.
std::optional<std::string> plistShortVersion(std::string_view xml);

// The bundle's version from its property list, else `fallback`.
std::string bundleVersion(const BundleLocation& bundle, const std::string& fallback);

}  // namespace tovel::update
