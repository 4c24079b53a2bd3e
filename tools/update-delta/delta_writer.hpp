// Writing delta files between two bundle folders, in the form the updater reads: the magic line, the
// index length, the raw DEFLATE index and the data area.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovel::delta {

// `bytes` compressed with zlib's window bits: -15 for raw DEFLATE, 31 for a gzip stream.
std::string deflateBytes(std::string_view bytes, int windowBits);
inline std::string rawDeflate(std::string_view bytes) { return deflateBytes(bytes, -15); }

struct PatchTriple {
  std::uint64_t diff = 0;
  std::uint64_t extra = 0;
  std::int64_t seek = 0;
};

// A binary patch from its parts: the triples, the diff bytes (new minus old, byte by byte) and the
// extra bytes, each stream compressed.
std::string encodePatch(const std::vector<PatchTriple>& triples, std::string_view diff, std::string_view extra);

// A patch turning `oldBytes` into `newBytes`: runs of at least 32 equal bytes found through a hash of
// the old file are taken from it, the rest travels as extra bytes.
std::string makePatch(std::string_view oldBytes, std::string_view newBytes);

// A delta file from its index's JSON text and the entries' data in order.
std::string assembleDelta(std::string_view indexText, const std::vector<std::string>& data);

// The delta from the bundle folder `oldBundle` (version `from`) to `newBundle` (version `version`):
// unchanged files are copied (from any old path with the same content), changed ones patched when
// that is smaller than compressing them, new ones compressed.
std::expected<std::string, std::string> makeBundleDelta(const std::filesystem::path& oldBundle,
                                                        const std::filesystem::path& newBundle,
                                                        const std::string& from, const std::string& version);

}  // namespace tovel::delta
