// Fixtures of the updater's tests: a throwaway signing key, gzip+tar archives built entry by entry,
// and fake application bundles whose program is a small shell script.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "temp_folder.hpp"
#include "update/statement.hpp"

namespace tovel {
using namespace std::chrono_literals;
}

namespace tovel::test {

namespace fs = std::filesystem;

std::string base64(std::string_view bytes);
std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, std::string_view content, mode_t mode = 0644);
std::string sha256Of(std::string_view bytes);
mode_t modeOf(const fs::path& path);

class TestKey {
 public:
  TestKey();
  std::string publicKey() const;  // standard base64
  std::string sign(std::string_view message) const;
  // Signs the statement of a file with these contents.
  std::string signStatement(update::StatementFields fields, std::string_view contents) const;

 private:
  unsigned char public_[32];
  unsigned char secret_[64];
};

struct TarEntry {
  std::string name;
  char kind = 'f';  // f file, d folder, l link, h hard link, p FIFO, c character device
  std::string content;
  std::string target;  // of a link or hard link
  mode_t mode = 0644;
};
// The entries as a gzip stream of a tar archive (or a plain tar without `gzip`).
std::string tarArchive(const std::vector<TarEntry>& entries, bool gzip = true);

// The entries of a bundle of `version` named `name` (at the archive's top), whose program
// Contents/MacOS/tovel, when run, appends "<version> <its path>" to the file in $TOVEL_TEST_RAN.
std::vector<TarEntry> bundleEntries(const std::string& version, const std::string& name = "Tovel.app");
// The same bundle written as a folder in `parent`; answers its program's path.
fs::path makeBundle(const fs::path& parent, const std::string& version, const std::string& name = "Tovel.app");

// Every path under `root` (relative, sorted), with "/" after folders and " -> target" after links.
std::vector<std::string> listTree(const fs::path& root);

}  // namespace tovel::test
