// libFuzzer target: the delta reader and builder. An input that begins with the magic line is a whole
// delta file; any other is "index JSON", a zero byte, then the data area, assembled into a delta file
// here so that the index's rules are explored without the fuzzer having to write DEFLATE. The new
// bundle is built against a small old bundle; nothing may crash or land outside its folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "delta_writer.hpp"
#include "update/delta_file.hpp"
#include "update/leb128.hpp"
#include "update/unique_fd.hpp"
#include "update_fuzz_sandbox.hpp"

namespace fs = std::filesystem;
using namespace tovel::update;

namespace {

const fs::path& sandbox() {
  static const fs::path path = [] {
    const fs::path root = makeFuzzSandbox("tovel-delta-fuzz");
    fs::create_directories(root / "old/Tovel.app/Contents/MacOS");
    std::ofstream(root / "old/Tovel.app/Contents/Info.plist") << "<plist>1.3.5</plist>";
    std::ofstream(root / "old/Tovel.app/Contents/MacOS/tovel") << "#!/bin/sh\n" << std::string(300, 'x');
    fs::create_symlink("Info.plist", root / "old/Tovel.app/Contents/link");
    return root;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string delta;
  if (input.starts_with(kDeltaMagic)) {
    delta = std::move(input);
  } else {
    const auto zero = input.find('\0');
    const std::string index = input.substr(0, zero);
    const std::string packed = tovel::delta::rawDeflate(index);
    delta = std::string(kDeltaMagic);
    appendLeb128(delta, packed.size());
    delta += packed;
    if (zero != std::string::npos) delta += input.substr(zero + 1);
  }
  const fs::path file = sandbox() / "delta";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << delta;
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  const auto read = readDeltaIndex(fd.get(), delta.size(), "1.3.5", "1.3.6");
  if (!read) return 0;

  const fs::path built = sandbox() / "built";
  fs::remove_all(built);
  fs::create_directory(built);
  (void)buildFromDelta(fd.get(), *read, (sandbox() / "old/Tovel.app").string(), (built / "Tovel.app").string(),
                       Deadline::after(std::chrono::seconds(60)), 1 << 20);
  for (const auto& item : fs::directory_iterator(sandbox())) {
    const auto name = item.path().filename();
    if (name != "old" && name != "built" && name != "delta") {
      std::fprintf(stderr, "written outside: %s\n", name.c_str());
      std::abort();
    }
  }
  return 0;
}
