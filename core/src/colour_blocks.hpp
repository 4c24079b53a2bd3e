// Candidate lists per block of RGB space, for the nearest search with the photo look's term: for a
// colour col (0-255 scale) the distance of a candidate is its squared Oklab distance from lab(col) plus
// 0.0001 times the sum of |channel - col channel| of its rgb. The blocks nest (32, 16 and 8 channel
// units a side); each block's list holds, in scan order, every candidate of its parent's list that can be
// nearest to some colour of the block: the others are farther, everywhere in the block, than the
// candidate nearest the block's centre, by a margin far above rounding. A block's list is made at its
// sixth query for the coarsest blocks, its fourth for the finer ones; until then the coarser list
// answers, or none.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/colour.hpp"

namespace tovel {

// A candidate swatch of a nearest search.
struct Candidate {
  double L, a, b;
  double r, g, bl;
  int pos;  // place in the scan order
  int id;   // palette index
};

// The photo look's term of a candidate for the colour col.
inline double photoTerm(const Candidate& e, const double col[3]) {
  return 0.0001 * (std::abs(e.r - col[0]) + std::abs(e.g - col[1]) + std::abs(e.bl - col[2]));
}

// The distance of a candidate for the colour col whose Oklab is c, with the photo look's term.
inline double photoDistance(const Candidate& e, const Lab& c, const double col[3]) {
  double dL = c.L - e.L, da = c.a - e.a, db = c.b - e.b;
  double d = dL * dL + da * da + db * db;
  return d + photoTerm(e, col);
}

// The sRGB decoding of each byte value v, and bounds of its slope and curvature per channel unit over
// any values up to v: the power curve's rise with v; the straight toe's slope is 1 / (255 * 12.92)
// and its curvature 0.
struct Decoding {
  Decoding();
  double value[256], slope[256], bend[256];
};

// What the bounds know of a block, the RGB box lo..hi of whole channel values, for every col in it:
// - root0..root1, bounds of the cube roots of its LMS, and least..most, an Oklab box holding lab(col).
//   The decoding, the first matrix (every entry positive) and the cube root rise with each channel, so
//   each root lies between its values at the lowest and highest corners (the decoding dips a little
//   at the seam of its two pieces, 10.31, but stays above its value at 10); the second matrix bounds
//   L, a and b from those.
// - the cube roots at the eight corners (corner c takes hi on channel k when bit k of c is set), and
//   for each root how far it can stray inside the box from its multilinear interpolation between the
//   corners: at most the sum over channels k of h_k^2 / 8 times the largest |d^2 root / dx_k^2| (h_k
//   the side), bounded through the derivatives of the cube root and of the decoding at the box's ends.
//   Not `smooth` when a side crosses the seam or the lowest corner is black: then there is no such
//   bound.
// The margins are far above the error of the cube root estimate and the rounding of each step.
struct BlockShape {
  double root0[3], root1[3], least[3], most[3];
  double corner[8][3];
  double stray[3];
  bool smooth = true;
};
BlockShape blockShape(const Decoding& decoding, const int lo[3], const int hi[3]);

class ColourBlocks {
 public:
  // candidates: in scan order, not empty.
  explicit ColourBlocks(std::vector<Candidate> candidates);

  // The list of the finest block made so far that holds col, and its length; nullptr for a colour
  // outside 0-255 or before the coarsest block holding col has its list.
  const Candidate* find(const double col[3], size_t& count);

 private:
  struct Level {
    int shift;                   // 2^shift channel units a side
    std::vector<int32_t> start;  // per block: -1 - (queries so far) until made, then offset into pool_
    std::vector<int32_t> count;
  };
  // Appends to pool_ the members of from..from+n that can be nearest in the block lo..hi.
  void make(const Candidate* from, size_t n, const int lo[3], const int hi[3]);

  std::vector<Candidate> all_;
  std::array<Level, 3> levels_;
  std::vector<Candidate> pool_;
  Decoding decoding_;
};

}  // namespace tovel
