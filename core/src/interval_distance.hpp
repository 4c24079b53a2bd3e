// Distances from a value to the interval lo..hi, for the bounds of the nearest searches: the farthest
// point's and the nearest point's, squared and plain.
#pragma once
#include <algorithm>
#include <cmath>

namespace tovel {

inline double farthest2(double v, double lo, double hi) {
  double x = v - lo, y = hi - v;
  return x * x > y * y ? x * x : y * y;
}
inline double nearest2(double v, double lo, double hi) {
  double g = v < lo ? lo - v : (v > hi ? v - hi : 0);
  return g * g;
}
inline double farthest1(double v, double lo, double hi) { return std::max(std::abs(v - lo), std::abs(v - hi)); }
inline double nearest1(double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); }

}  // namespace tovel
