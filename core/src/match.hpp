// Nearest allowed swatch by squared Oklab distance, exactly as a plain scan would find it.
//
// The plain rule: scan the candidates in their given order with best = infinity and keep the first one
// whose distance is strictly smaller than the best so far, so among equal distances the earliest
// candidate wins. Distance = (L - Li)^2 + (a - ai)^2 + (b - bi)^2, evaluated in that order; with the
// photo term, 0.0001 * (|Ri - R| + |Gi - G| + |Bi - B|) of the swatch's rgb against the cell's colour
// is added to it.
//
// NearestSearch gives that answer faster: candidates sorted by L, the search widening from the query's
// L and stopping on each side once dL^2 alone exceeds the best (a later candidate that ties keeps
// the earlier index), and candidates identical to an earlier one dropped (they can never win).
//
// Usage:
//   NearestSearch search(run.labs, run.rgb, allow, photo);
//   int id = search.nearest(lab, col);  // palette index, -1 when there are no candidates
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/colour.hpp"

namespace tovel {

class NearestSearch {
 public:
  // labs and rgb per palette index; ids: the candidate palette indices in scan order.
  NearestSearch(const std::vector<Lab>& labs, const std::vector<std::array<int, 3>>& rgb,
                const std::vector<int>& ids, bool photo);

  bool empty() const { return entries_.empty(); }

  // The palette index the plain scan picks for the Oklab colour c; col (0-255 scale) is read only
  // for the photo term. -1 without candidates.
  int nearest(const Lab& c, const double col[3]) const;

  // The same answer from an Oklab colour known only to within eps in each component, or -2 when
  // that is not enough to be sure (the caller then asks nearest with the exact colour).
  int nearestApprox(const Lab& c, double eps, const double col[3]) const;

 private:
  struct Entry {
    double L, a, b;
    double r, g, bl;
    int pos;  // place in the scan order
    int id;   // palette index
  };
  double distance(const Entry& e, const Lab& c, const double col[3]) const;
  size_t firstNotBelow(double L) const;

  std::vector<Entry> entries_;  // by L, then scan order
  bool photo_;
};

// The plain scan itself, for reference and tests.
int scanNearest(const std::vector<Lab>& labs, const std::vector<std::array<int, 3>>& rgb,
                const std::vector<int>& ids, bool photo, const Lab& c, const double col[3]);

}  // namespace tovel
