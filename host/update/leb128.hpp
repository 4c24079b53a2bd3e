// Unsigned LEB128: seven bits a byte, lowest first, the top bit set on every byte but the last. A
// 64-bit value takes at most 10 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovel::update {

inline constexpr int kMaxLeb128Bytes = 10;

// Reads one value with `next()`, which yields the next byte or none at the end of its input. None when
// the input ends first, runs past 10 bytes or overflows 64 bits.
template <class Next>
std::optional<std::uint64_t> readLeb128(Next&& next) {
  std::uint64_t value = 0;
  for (int i = 0; i < kMaxLeb128Bytes; ++i) {
    const std::optional<std::uint8_t> byte = next();
    if (!byte) return std::nullopt;
    const std::uint64_t bits = *byte & 0x7F;
    if (i == kMaxLeb128Bytes - 1 && bits > 1) return std::nullopt;
    value |= bits << (7 * i);
    if ((*byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

inline void appendLeb128(std::string& out, std::uint64_t value) {
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value);
}

// Signed values travel zig-zag encoded: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...
inline std::int64_t fromZigZag(std::uint64_t z) {
  return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
}
inline std::uint64_t toZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

}  // namespace tovel::update
