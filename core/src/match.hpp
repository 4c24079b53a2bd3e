// Nearest allowed swatch by squared Oklab distance, exactly as a plain scan would find it.
//
// The plain rule: scan the candidates in their given order with best = infinity and keep the first one
// whose distance is strictly smaller than the best so far, so among equal distances the earliest
// candidate wins. Distance = (L - Li)^2 + (a - ai)^2 + (b - bi)^2, evaluated in that order; with the
// photo term, 0.0001 * (|Ri - R| + |Gi - G| + |Bi - B|) of the swatch's rgb against the cell's colour
// is added to it.
//
// NearestSearch gives that answer faster, exactly: candidates identical to an earlier one are dropped
// (they can never win); without the photo term the Oklab box of sRGB is cut into voxels, and each voxel
// visited gets (once) the short list of candidates that can be nearest anywhere in it: the others are
// farther, everywhere in the voxel, than one candidate's farthest point or than another candidate, by
// a margin far above rounding. The list is scanned in scan order. With the photo term, a query whose
// Oklab is that of its own colour (nearestOfColour) looks in the same way at a list per block of RGB
// space (colour_blocks.hpp). Other queries use the candidates sorted by L, the search widening from the
// query's L and stopping on each side once dL^2 alone exceeds the best (a later candidate that ties
// keeps the earlier index).
//
// Usage:
//   NearestSearch search(run.labs, run.rgb, allow, photo);
//   int id = search.nearest(lab, col);  // palette index, -1 when there are no candidates
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "colour_blocks.hpp"
#include "tovel/colour.hpp"

namespace tovel {

class NearestSearch {
 public:
  // labs and rgb per palette index; ids: the candidate palette indices in scan order; queries: about
  // how many colours will be asked for (the lists per block of RGB space pay only for many).
  NearestSearch(const std::vector<Lab>& labs, const std::vector<std::array<int, 3>>& rgb,
                const std::vector<int>& ids, bool photo, size_t queries = 0);

  bool empty() const { return entries_.empty(); }

  // A candidate as the box lists hold it.
  struct Member {
    double L, a, b;
    int pos, id;
  };
  // Appends to out, in scan order, every candidate that can be nearest (without the photo term) to
  // some point of the Oklab box lo..hi: the others are farther everywhere in the box.
  void boxCandidates(const double lo[3], const double hi[3], std::vector<Member>& out) const;
  // The plain scan over such a list (which must hold every candidate that can win for c).
  static int listNearest(const Member* list, size_t count, const Lab& c);
  // The same from an Oklab colour known to within eps per component, or -2 when that cannot decide.
  static int listNearestApprox(const Member* list, size_t count, const Lab& c, double eps);

  // The palette index the plain scan picks for the Oklab colour c; col (0-255 scale) is read only
  // for the photo term. -1 without candidates.
  int nearest(const Lab& c, const double col[3]);

  // The same answer from an Oklab colour known only to within eps in each component, or -2 when
  // that is not enough to be sure (the caller then asks nearest with the exact colour).
  int nearestApprox(const Lab& c, double eps, const double col[3]);

  // The same answer for the colour col (0-255 scale) and its Oklab; with the photo term from the
  // candidates of col's block of RGB space, and the Oklab is then asked for only when the block holds
  // more than one. estimate(eps) gives lab(col) to within eps (eps < 0 when it cannot), exact() gives
  // lab(col) itself.
  template <class Estimate, class Exact>
  int nearestOfColour(const double col[3], Estimate&& estimate, Exact&& exact);

 private:
  using Entry = Candidate;
  double distance(const Entry& e, const Lab& c, const double col[3]) const;
  size_t firstNotBelow(double L) const;
  int slabNearest(const Lab& c, const double col[3]) const;
  int slabNearestApprox(const Lab& c, double eps, const double col[3]) const;
  // The members of the voxel holding every point within eps of c, or nullptr (then the slab search).
  const Member* voxel(const Lab& c, double eps, size_t& count);
  // The plain scan over a block's list, exact and from an estimate (-2 when that cannot decide).
  int blockNearest(const Entry* list, size_t count, const Lab& c, const double col[3]) const;
  int blockNearestApprox(const Entry* list, size_t count, const Lab& c, double eps, const double col[3]) const;

  std::vector<Entry> entries_;  // by L, then scan order
  bool photo_;
  struct Voxel {
    int32_t start;  // -1 - (queries so far) until its list is made, then its offset into members_
    int32_t count;
  };
  std::vector<Voxel> voxels_;
  std::vector<Member> members_;
  std::unique_ptr<ColourBlocks> blocks_;  // with the photo term
};

template <class Estimate, class Exact>
int NearestSearch::nearestOfColour(const double col[3], Estimate&& estimate, Exact&& exact) {
  if (entries_.empty()) return -1;
  size_t count = 0;
  const Entry* list = blocks_ ? blocks_->find(col, count) : nullptr;
  if (list && count == 1) return list[0].id;
  double eps;
  const Lab approx = estimate(eps);
  int id = -2;
  if (eps >= 0) id = list ? blockNearestApprox(list, count, approx, eps, col) : nearestApprox(approx, eps, col);
  if (id != -2) return id;
  const Lab c = exact();
  return list ? blockNearest(list, count, c, col) : nearest(c, col);
}

// The plain scan itself, for reference and tests.
int scanNearest(const std::vector<Lab>& labs, const std::vector<std::array<int, 3>>& rgb,
                const std::vector<int>& ids, bool photo, const Lab& c, const double col[3]);

}  // namespace tovel
