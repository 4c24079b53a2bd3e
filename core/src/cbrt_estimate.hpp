// A cheap cube root with relative error below 1e-14: not bit-exact, for estimates whose error bound
// the caller carries. Built from + - * and bit operations only, so every build gets the same bits.
#pragma once
#include <cstdint>
#include <cstring>

#include "detmath.hpp"

namespace tovel {

inline double cbrtEstimate(double x) {
  if (!(x > 2.2250738585072014e-308)) {  // zero, subnormal or negative: the rare slow way
    if (x == 0) return 0;
    return x < 0 ? -detCbrt(-x) : detCbrt(x);
  }
  // x = f 2^e with f in [1, 2) and m = f 2^(e mod 3); z ~ m^(-1/3) from a quintic in f (within 7e-6),
  // two Newton steps (each squares the error), and cbrt(m) = m z^2.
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
  double s = f - 1;
  double z = (((((-0.016511679091286462 * s + 0.06969116892578532) * s - 0.14263269497297468) * s +
                0.21598773063421478) * s - 0.3328307903637326) * s + 0.9999931045010115) * kInvCbrtPow2[r];
  z = z * (4 - m * z * z * z) * (1.0 / 3);
  z = z * (4 - m * z * z * z) * (1.0 / 3);
  uint64_t pu = static_cast<uint64_t>(q + 1023) << 52;  // 2^q, normal for every double x
  double p;
  std::memcpy(&p, &pu, 8);
  return m * z * z * p;
}

}  // namespace tovel
