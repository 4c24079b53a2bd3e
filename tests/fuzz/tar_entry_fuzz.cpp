// libFuzzer target: arbitrary bytes taken as a tar archive, put in a gzip stream and unpacked into a
// fresh folder; whatever the entries say, nothing may appear outside that folder, and every entry the
// rules let through has a clean inside path (and a link a target that stays inside).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "delta_writer.hpp"
#include "update/archive_unpack.hpp"
#include "update/safe_tree.hpp"
#include "update_fuzz_sandbox.hpp"

namespace fs = std::filesystem;
using namespace tovel::update;

namespace {

const fs::path& sandbox() {
  static const fs::path path = makeFuzzSandbox("tovel-tar-fuzz");
  return path;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The rules alone, on the input read as a name and a link target.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto cut = text.find('\n');
  ArchiveEntry entry{ArchiveEntry::Type::link, text.substr(0, cut), cut == std::string::npos ? "" : text.substr(cut + 1)};
  if (const auto plan = planArchiveEntry(entry)) {
    if (!isCleanInsidePath(plan->path) || !linkStaysInside(plan->path, plan->target)) fail("a bad entry passed");
  }

  // The whole unpacking, inside a sandbox holding nothing but the target folder and the archive.
  const fs::path into = sandbox() / "into";
  const fs::path archive = sandbox() / "archive.tar.gz";
  fs::remove_all(into);
  fs::create_directory(into);
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << tovel::delta::deflateBytes(text, 31);
  (void)unpackArchive(archive.string(), into.string(), Deadline::after(std::chrono::seconds(60)));
  for (const auto& item : fs::directory_iterator(sandbox())) {
    const auto name = item.path().filename();
    if (name != "into" && name != "archive.tar.gz") fail("written outside: " + name.string());
  }
  for (const auto& item : fs::recursive_directory_iterator(into)) {
    if (item.is_symlink() && !linkStaysInside(item.path().lexically_relative(into).string(),
                                              fs::read_symlink(item.path()).string())) {
      fail("a link points outside: " + item.path().string());
    }
  }
  return 0;
}
