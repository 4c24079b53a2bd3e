// The assignment of cells to the chosen swatches: for each stored colour, the chosen swatch with the
// least loss, the first in chosen order on ties.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fit.hpp"

namespace tovel {

namespace {

// The chosen swatches are visited outward from the colour's lightness. The Oklab lightness term alone
// bounds the loss from below and only grows further out, so a side ends once it exceeds the best loss
// found; and each part of the loss bounds the whole (the parts are never negative and rounding is
// monotonic), so a swatch is dropped as soon as one part exceeds the best. Every swatch whose loss could
// equal the best is evaluated in full, so ties are settled by position exactly as in a plain scan.
class Assigner {
 public:
  Assigner(const Run& run, const std::vector<int>& chosen) : run_(run), chosen_(chosen) {
    for (size_t k = 0; k < chosen.size(); ++k) order_.push_back(int(k));
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int x, int y) { return run.labs[chosen[x]].L < run.labs[chosen[y]].L; });
    for (int k : order_) sortedL_.push_back(run.labs[chosen[k]].L);
  }

  // `hint` (a position, or -1) is only a first guess that tightens the bounds early.
  int best(const CellColours::Colour& c, int hint) const {
    double least = std::numeric_limits<double>::infinity();
    int bestK = -1;
    auto consider = [&](int k) {
      const Lab& s = run_.labs[chosen_[k]];
      double dL = c.v[3] - s.L, dA = c.v[4] - s.a, dB = c.v[5] - s.b;
      double oklab = 2400 * (dL * dL + dA * dA + dB * dB);
      if (oklab > least) return;
      const std::array<int, 3>& q = run_.rgb[chosen_[k]];
      double dr = c.v[0] - q[0], dg = c.v[1] - q[1], db = c.v[2] - q[2];
      double l1 = std::fabs(dr) + std::fabs(dg) + std::fabs(db);
      if (l1 > least) return;
      double loss = l1 + 0.004 * (dr * dr + dg * dg + db * db) + oklab;  // = colourLoss, same order
      if (loss < least || (loss == least && k < bestK)) {
        least = loss;
        bestK = k;
      }
    };
    if (hint >= 0) consider(hint);
    double L = c.v[3];
    size_t up = std::lower_bound(sortedL_.begin(), sortedL_.end(), L) - sortedL_.begin();
    size_t down = up;  // the next one below is down - 1
    bool upOpen = up < sortedL_.size(), downOpen = down > 0;
    while (upOpen || downOpen) {
      if (upOpen) {
        double dL = L - sortedL_[up];
        if (2400 * (dL * dL) > least) {
          upOpen = false;
        } else {
          consider(order_[up]);
          upOpen = ++up < sortedL_.size();
        }
      }
      if (downOpen) {
        double dL = L - sortedL_[down - 1];
        if (2400 * (dL * dL) > least) {
          downOpen = false;
        } else {
          consider(order_[down - 1]);
          downOpen = --down > 0;
        }
      }
    }
    return bestK;
  }

 private:
  const Run& run_;
  const std::vector<int>& chosen_;
  std::vector<int> order_;       // chosen positions by ascending swatch lightness
  std::vector<double> sortedL_;  // their lightness
};

}  // namespace

Grid assignCells(const Run& run, const CellColours& cells, const std::vector<int>& chosen) {
  Grid grid(run.n, -1);
  if (chosen.empty()) return grid;
  Assigner assigner(run, chosen);
  std::vector<int16_t> of(cells.colours.size());
  int last = -1;  // colours come in scan order, so the previous one's answer is a good first guess
  for (size_t u = 0; u < cells.colours.size(); ++u) {
    last = assigner.best(cells.colours[u], last);
    of[u] = static_cast<int16_t>(chosen[last]);
  }
  for (int i = 0; i < run.n; ++i)
    if (cells.of[i] >= 0) grid[i] = of[cells.of[i]];
  return grid;
}

}  // namespace tovel
