// The assignment of cells to the chosen swatches: for each stored colour, the chosen swatch with the
// least loss, the first in chosen order on ties.
//
// The search is pruned by lower bounds of the loss: for a box of colours, the least of the RGB part
// over the box; for the whole search, a bound from the channel sums. The bounds are lowered by a margin
// far above any rounding difference, and every swatch whose loss could equal the best is evaluated in
// full, so ties are settled by position exactly as in a plain scan.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fit.hpp"

namespace tovel {

namespace {

// A real lower bound made safe against the rounding of the loss it is compared with.
inline double safeBound(double bound) { return bound * (1 - 1e-9) - 1e-6; }

class Assigner {
 public:
  Assigner(const Run& run, const std::vector<int>& chosen) : boxes_(kBoxes) {
    std::vector<int> order(chosen.size());
    for (size_t k = 0; k < chosen.size(); ++k) order[k] = int(k);
    auto sumOf = [&](int k) {
      const std::array<int, 3>& q = run.rgb[chosen[k]];
      return q[0] + q[1] + q[2];
    };
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return sumOf(x) < sumOf(y); });
    for (int k : order) {
      const std::array<int, 3>& q = run.rgb[chosen[k]];
      const Lab& s = run.labs[chosen[k]];
      swatches_.push_back({{double(q[0]), double(q[1]), double(q[2])}, s.L, s.a, s.b, double(sumOf(k)), k});
    }
  }

  // The position in chosen of the best swatch, and its loss.
  int best(const CellColours::Colour& c, double& loss) {
    Search s{c, std::numeric_limits<double>::infinity(), -1};
    int key = (int(c.v[0]) >> 3) * 1024 + (int(c.v[1]) >> 3) * 32 + (int(c.v[2]) >> 3);
    Box& box = boxes_[key];
    if (box.count < 0) {
      walk(s);
      fillBox(box, key, s.least);
    } else {
      const Entry* e = &entries_[box.first];
      const Entry* end = e + box.count;
      for (; e != end && e->bound <= s.least; ++e) consider(s, e->slot);
      // Swatches left out of the box's list are bounded by its cut, which must still rule them out.
      if (!(s.least < box.cut)) walk(s);
    }
    loss = s.least;
    return swatches_[s.slot].position;
  }

 private:
  struct Swatch {
    double rgb[3], L, A, B, sum;
    int position;  // in chosen
  };
  struct Search {
    const CellColours::Colour& c;
    double least;
    int slot;
  };
  // Colours are grouped in boxes of 8 x 8 x 8 channel values. A box lists the swatches whose loss
  // bound over the whole box is below its cut, by ascending bound.
  static constexpr int kBoxes = 32 * 32 * 32;
  struct Box {
    int first = 0, count = -1;  // count -1: not built yet
    double cut = 0;
  };
  struct Entry {
    double bound;
    int slot;
  };

  void consider(Search& s, int slot) const {
    const Swatch& q = swatches_[slot];
    const CellColours::Colour& c = s.c;
    double dr = c.v[0] - q.rgb[0], dg = c.v[1] - q.rgb[1], db = c.v[2] - q.rgb[2];
    double dL = c.v[3] - q.L, dA = c.v[4] - q.A, dB = c.v[5] - q.B;
    double loss = std::fabs(dr) + std::fabs(dg) + std::fabs(db) + 0.004 * (dr * dr + dg * dg + db * db) +
                  2400 * (dL * dL + dA * dA + dB * dB);  // = colourLoss, same order
    bool better = loss < s.least || (loss == s.least && q.position < swatches_[s.slot].position);
    s.least = better ? loss : s.least;
    s.slot = better ? slot : s.slot;
  }

  // The whole search: outward from the colour's channel sum, nearest first. |dr| + |dg| + |db| >= |dS|
  // and dr² + dg² + db² >= dS²/3 for S = R + G + B, so a side ends once that bound exceeds the best.
  void walk(Search& s) const {
    const CellColours::Colour& c = s.c;
    const double sum = double(c.v[0]) + double(c.v[1]) + double(c.v[2]);
    const size_t n = swatches_.size();
    size_t up = 0, hi = n;  // up: the first slot whose sum is not below the colour's
    while (up < hi) {
      size_t mid = (up + hi) / 2;
      if (swatches_[mid].sum < sum) up = mid + 1;
      else hi = mid;
    }
    size_t down = up;  // the next one below is down - 1
    bool upOpen = up < n, downOpen = down > 0;
    double upGap = upOpen ? swatches_[up].sum - sum : 0;
    double downGap = downOpen ? sum - swatches_[down - 1].sum : 0;
    while (upOpen || downOpen) {
      bool takeUp = upOpen && (!downOpen || upGap <= downGap);
      double gap = takeUp ? upGap : downGap;
      if (safeBound(gap + 0.004 * (gap * gap) / 3) > s.least) {
        if (takeUp) upOpen = false;
        else downOpen = false;
        continue;
      }
      if (takeUp) {
        consider(s, int(up));
        upOpen = ++up < n;
        if (upOpen) upGap = swatches_[up].sum - sum;
      } else {
        consider(s, int(down - 1));
        downOpen = --down > 0;
        if (downOpen) downGap = sum - swatches_[down - 1].sum;
      }
    }
  }

  // Lists the swatches whose RGB part alone, at its least over the box, is below the cut. The cut is
  // set from the first colour met in the box, loosely enough that its neighbours in the box rarely
  // need the whole search.
  void fillBox(Box& box, int key, double least) {
    const double lo[3] = {double((key >> 10) * 8), double(((key >> 5) & 31) * 8), double((key & 31) * 8)};
    box.cut = 2 * least + 48;
    box.first = int(entries_.size());
    for (size_t slot = 0; slot < swatches_.size(); ++slot) {
      const Swatch& q = swatches_[slot];
      double l1 = 0, l2 = 0;
      for (int ch = 0; ch < 3; ++ch) {
        double d = q.rgb[ch] < lo[ch] ? lo[ch] - q.rgb[ch] : (q.rgb[ch] > lo[ch] + 8 ? q.rgb[ch] - lo[ch] - 8 : 0);
        l1 += d;
        l2 += d * d;
      }
      double bound = safeBound(l1 + 0.004 * l2);
      if (bound < box.cut) entries_.push_back({bound, int(slot)});
    }
    box.count = int(entries_.size()) - box.first;
    std::sort(entries_.begin() + box.first, entries_.end(),
              [](const Entry& x, const Entry& y) { return x.bound < y.bound || (x.bound == y.bound && x.slot < y.slot); });
  }

  std::vector<Swatch> swatches_;  // by ascending channel sum
  std::vector<Box> boxes_;
  std::vector<Entry> entries_;
};

}  // namespace

Grid assignCells(const Run& run, CellColours& cells, const std::vector<int>& chosen) {
  Grid grid(run.n, -1);
  cells.assigned.clear();
  cells.assignedLoss.clear();
  if (chosen.empty()) return grid;
  Assigner assigner(run, chosen);
  std::vector<int16_t>& of = cells.assigned;
  of.resize(cells.colours.size());
  cells.assignedLoss.resize(cells.colours.size());
  for (size_t u = 0; u < cells.colours.size(); ++u)
    of[u] = static_cast<int16_t>(chosen[assigner.best(cells.colours[u], cells.assignedLoss[u])]);
  for (int i = 0; i < run.n; ++i)
    if (cells.of[i] >= 0) grid[i] = of[cells.of[i]];
  return grid;
}

}  // namespace tovel
