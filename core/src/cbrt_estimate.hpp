// A cheap cube root with relative error below 1e-14: not bit-exact, for estimates whose error bound
// the caller carries. Built from + - * and bit operations only, so every build gets the same bits.
#pragma once
#include <cstdint>
#include <cstring>

#include "detmath.hpp"

namespace tovel {

namespace cbrt_table {

// f^(-1/3) for f in [1, 2], by Newton steps from 1 (each squares the error), worked out when compiling.
constexpr double inverseRoot(double f) {
  double z = 1;
  for (int k = 0; k < 8; ++k) z = z * (4 - f * z * z * z) / 3;
  return z;
}

// For each 1/256 of [1, 2): the quadratic through f^(-1/3) at the interval's start and the next two
// nodes, as y + t (d1 + t d2) for t in [0, 1) across the interval.
struct Piece {
  double y, d1, d2;
};
struct Pieces {
  Piece at[256];
};
constexpr Pieces pieces() {
  Pieces out{};
  for (int i = 0; i < 256; ++i) {
    const double y0 = inverseRoot(1 + i / 256.0), y1 = inverseRoot(1 + (i + 1) / 256.0),
                 y2 = inverseRoot(1 + (i + 2) / 256.0);
    const double second = (y2 - 2 * y1 + y0) / 2;
    out.at[i] = {y0, y1 - y0 - second, second};
  }
  return out;
}
inline constexpr Pieces kPieces = pieces();

}  // namespace cbrt_table

inline double cbrtEstimate(double x) {
  if (!(x > 2.2250738585072014e-308)) {  // zero, subnormal or negative: the rare slow way
    if (x == 0) return 0;
    return x < 0 ? -detCbrt(-x) : detCbrt(x);
  }
  // x = f 2^e with f in [1, 2) and m = f 2^(e mod 3); z ~ m^(-1/3) from the quadratic of f's piece
  // (within 5e-9: |d^3 f^(-1/3) / df^3| < 1.04 over pieces 1/256 wide), one Newton step (which squares
  // the error), and cbrt(m) = m z^2.
  static constexpr double kInvCbrtPow2[3] = {1.0, 0.7937005259840998, 0.6299605249474366};
  uint64_t u;
  std::memcpy(&u, &x, 8);
  int e = static_cast<int>(u >> 52) - 1023 + 1023 * 3;  // made positive so that / and % are plain
  uint64_t fu = (u & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  double f;
  std::memcpy(&f, &fu, 8);
  int q = e / 3, r = e - 3 * q;
  q -= 1023;
  double m = f * static_cast<double>(1 << r);
  const int i = static_cast<int>((u >> 44) & 0xFF);  // the top eight bits of the fraction
  const double t = (f - 1) * 256 - i;
  const cbrt_table::Piece& piece = cbrt_table::kPieces.at[i];
  double z = (piece.y + t * (piece.d1 + t * piece.d2)) * kInvCbrtPow2[r];
  z = z * (4 - m * z * z * z) * (1.0 / 3);
  uint64_t pu = static_cast<uint64_t>(q + 1023) << 52;  // 2^q, normal for every double x
  double p;
  std::memcpy(&p, &pu, 8);
  return m * z * z * p;
}

}  // namespace tovel
