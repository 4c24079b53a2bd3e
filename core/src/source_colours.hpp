// Helpers the line-art passes share: the adjusted pass-source colour of each cell, read once per
// pass, and the colour measures they compare with.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "run.hpp"

namespace tovel {

// The adjusted R, G, B of the pass source per cell (three reals, not made integral; alpha unread).
class SourceColours {
 public:
  explicit SourceColours(const Run& run) : v_(static_cast<size_t>(run.n) * 3) {
    const std::vector<uint8_t>& s = *run.source;
    for (int i = 0; i < run.n; ++i)
      for (int c = 0; c < 3; ++c) v_[3 * i + c] = run.adj(s[4 * static_cast<size_t>(i) + c]);
  }
  const double* at(int i) const { return &v_[3 * static_cast<size_t>(i)]; }

 private:
  std::vector<double> v_;
};

// (|dR| + |dG| + |dB|) / 3.
inline double meanDiff(const double* a, const std::array<int, 3>& b) {
  return (std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2])) / 3;
}
inline double meanDiff(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 3.0;
}

// Largest channel minus smallest.
inline int spread(const std::array<int, 3>& c) {
  return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// True on the cells the request's thin-stroke map marks; a map of the wrong length counts as absent.
inline bool hasStrokeMap(const Run& run) {
  return run.req.strokes.size() == static_cast<size_t>(run.n) && run.n > 0;
}
inline bool strokeCell(const Run& run, int i) { return hasStrokeMap(run) && run.req.strokes[i] != 0; }

}  // namespace tovel
