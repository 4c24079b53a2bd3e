// The binary patch of a delta file: an old file turned into a new one of known size by control triples
// (diff length, extra length, seek), a diff stream added byte by byte to the old file and an extra
// stream copied as it is. Header: three LEB128 numbers, the triple count N, the compressed control
// length Lc and the compressed diff length Ld; then the three raw DEFLATE streams, extra taking the rest.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace tovel::update {

// The old position must stay within this distance of 0.
inline constexpr std::int64_t kMaxPatchReach = std::int64_t{1} << 40;

// Receives the new file's bytes in order; fails once more than the file's size arrives.
using ByteSink = std::function<std::expected<void, std::string>(const char* bytes, std::size_t count)>;

// Applies the patch held at [offset, offset + length) of `deltaFd` to the old file `oldFd` of `oldSize`
// bytes, producing exactly `newSize` bytes into `out`. Streams throughout: the diff and extra are read
// in pieces and old bytes by position.
std::expected<void, std::string> applyPatch(int deltaFd, std::uint64_t offset, std::uint64_t length, int oldFd,
                                            std::uint64_t oldSize, std::uint64_t newSize, const ByteSink& out);

}  // namespace tovel::update
