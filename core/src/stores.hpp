// The narrowing stores of the engine: every place a value is kept at lower precision goes through one
// of these, so the ties and thresholds that depend on them are the same in every build.
#pragma once
#include <cmath>
#include <cstdint>

namespace tovel {

// A 32-bit float store: the nearest single-precision value.
inline float storeF32(double x) { return static_cast<float>(x); }

// A clamped byte store: nearest integer, exact halves to the even neighbour, clamped to 0-255.
inline uint8_t storeByteClamped(double x) {
  if (!(x > 0)) return 0;  // also NaN
  if (x >= 255) return 255;
  return static_cast<uint8_t>(std::nearbyint(x));  // default rounding mode: half to even
}

// A plain byte store: the integer part.
inline uint8_t storeByte(double x) { return static_cast<uint8_t>(static_cast<int>(x)); }

// "Rounded": the nearest integer with halves upward.
inline double roundHalfUp(double x) { return std::floor(x + 0.5); }

}  // namespace tovel
