// The nearest allowed swatch of a working-image cell, as the direct route reads it: the cell's adjusted
// colour (adj of its buf R, G, B), its Oklab, then the plain scan's rule (match.hpp). Exact, with
// shortcuts that cannot change an answer:
// - adj and the sRGB decoding tabulated for whole-byte values;
// - answers cached by the cell's exact whole-byte buf values;
// - a cheap Oklab with a proven error bound that settles the search unless the runner-up is too
//   close, when the exact Oklab decides.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "match.hpp"
#include "run.hpp"

namespace tovel {

class CellMatcher {
 public:
  // ids: candidate palette indices in scan order; photo adds the rgb term of the photo look.
  CellMatcher(const Run& run, const std::vector<int>& ids, bool photo);

  // The palette index for a cell whose buf R, G, B are px[0..2] (-1 without candidates); col receives
  // the adjusted colour.
  int match(const float* px, double col[3]);

  // The sRGB decoding of a 0-255 value to within 1e-12 (an estimate; public for its bound test).
  double approxDecode(double v);

 private:
  void adjusted(const float* px, double col[3], bool& bytes) const;
  Lab approxLab(const float* px, const double col[3], bool bytes, double& eps);
  Lab exactLab(const float* px, const double col[3], bool bytes) const;
  uint64_t* find(uint32_t key);

  const Run& run_;
  NearestSearch search_;
  std::array<double, 256> adj_{};     // adj of each byte value
  std::array<double, 256> linear_{};  // sRGB decoding of adj of each byte value
  std::vector<double> decodeTable_;   // decoding on a quarter-unit lattice, filled on first need
  std::vector<uint64_t> cache_;  // whole-byte colours: (key + 1) << 32 | palette index; 0 when free
};

// Cheap cube root with relative error below 1e-14 (not bit-exact: for estimates only).
double approxCbrt(double x);

}  // namespace tovel
