// The assignment of cells to the chosen swatches: for each stored colour, the chosen swatch with the
// least loss, the first in chosen order on ties.
//
// The search is pruned by lower bounds of the loss: for the whole search, a bound from the channel
// sums; for a box of colours, the least of the RGB part over the box. The bounds are lowered by a
// margin far above any rounding difference, and every swatch whose loss could equal the best is
// evaluated in full, so ties are settled by position exactly as in a plain scan.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "fit.hpp"

namespace tovel {

namespace {

// A real lower bound made safe against the rounding of the loss it is compared with.
inline double safeBound(double bound) { return bound * (1 - 1e-9) - 1e-6; }

// The chosen swatches by ascending channel sum S = R + G + B (chosen order among equal sums), with
// room for a group of lanes to run over the end.
struct SortedSwatches {
  std::vector<int> position;  // in chosen
  std::vector<double> sum;
  std::vector<std::array<double, 6>> colour;  // swatch by swatch, for single losses
  SwatchChannels channels;
  std::vector<uint16_t> firstFrom;  // for each channel sum 0 to 766, the first slot whose sum is not below it

  SortedSwatches(const Run& run, const std::vector<int>& chosen)
      : position(byChannelSum(run, chosen)), channels(run, idsOf(chosen, position), kLanes) {
    for (int k : position) {
      const std::array<int, 3>& q = run.rgb[chosen[k]];
      const Lab& l = run.labs[chosen[k]];
      sum.push_back(double(q[0] + q[1] + q[2]));
      colour.push_back({double(q[0]), double(q[1]), double(q[2]), l.L, l.a, l.b});
    }
    for (int v = 0, slot = 0; v <= 766; ++v) {
      while (size_t(slot) < count() && sum[slot] < v) ++slot;
      firstFrom.push_back(uint16_t(slot));
    }
  }

  // The first slot whose sum is at least x (sums are whole numbers from 0 to 765).
  size_t firstAtLeast(double x) const { return firstFrom[x <= 0 ? 0 : x >= 766 ? 766 : size_t(std::ceil(x))]; }
  // The first slot whose sum is above x.
  size_t firstAbove(double x) const { return firstFrom[x < 0 ? 0 : x >= 765 ? 766 : size_t(std::floor(x)) + 1]; }

  size_t count() const { return position.size(); }

  // = colourLoss, the same sum in the same order.
  double loss(const CellColours::Colour& c, size_t slot) const {
    const std::array<double, 6>& q = colour[slot];
    return lossOfDifferences(c.v[0] - q[0], c.v[1] - q[1], c.v[2] - q[2], c.v[3] - q[3], c.v[4] - q[4], c.v[5] - q[5]);
  }

 private:
  static std::vector<int> byChannelSum(const Run& run, const std::vector<int>& chosen) {
    std::vector<int> order(chosen.size());
    for (size_t k = 0; k < chosen.size(); ++k) order[k] = int(k);
    auto sumOf = [&](int k) {
      const std::array<int, 3>& q = run.rgb[chosen[k]];
      return q[0] + q[1] + q[2];
    };
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return sumOf(x) < sumOf(y); });
    return order;
  }
  static std::vector<int> idsOf(const std::vector<int>& chosen, const std::vector<int>& order) {
    std::vector<int> ids;
    for (int k : order) ids.push_back(chosen[k]);
    return ids;
  }
};

// The whole search for one colour. A first guess (the previous colour's best: neighbouring cells are
// alike) gives a loss to beat. |dr| + |dg| + |db| >= |dS| and dr² + dg² + db² >= dS²/3, so every
// swatch that can match or beat it lies within a gap of channel sums that the loss fixes, and only
// that window is measured.
class WindowSearch {
 public:
  explicit WindowSearch(const SortedSwatches& q) : q_(q), loss_(q.channels.stride) {}

  // The slot of the best swatch and its loss; `guess` is a slot or -1.
  size_t best(const CellColours::Colour& c, int guess, double& least) {
    const double sum = double(c.v[0]) + double(c.v[1]) + double(c.v[2]);
    size_t at = guess >= 0 ? size_t(guess) : std::min(q_.count() - 1, q_.firstAtLeast(sum));
    least = q_.loss(c, at);
    // The largest gap whose safe bound does not exceed the loss, made larger by a margin of its own.
    constexpr double k = 0.004 / 3;
    const double x = (least + 1e-6) / (1 - 1e-9);
    const double gap = (std::sqrt(1 + 4 * k * x) - 1) / (2 * k) * (1 + 1e-9) + 1e-6;
    const size_t lo = q_.firstAtLeast(sum - gap), hi = q_.firstAbove(sum + gap);
    const double source[6] = {c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]};
    measureLosses(source, q_.channels, lo, (hi - lo + kLanes - 1) / kLanes, loss_.data(), [](double v) { return v; });
    const int* position = q_.position.data();
    for (size_t slot = lo; slot < hi; ++slot) {
      double v = loss_[slot];
      bool better = (v < least) | ((v == least) & (position[slot] < position[at]));
      least = better ? v : least;
      at = better ? slot : at;
    }
    return at;
  }

 private:
  const SortedSwatches& q_;
  std::vector<double> loss_;
};

// For pictures with many colours to a box of 8 x 8 x 8 channel values: each box lists the swatches
// whose loss bound over the whole box is below its cut, by ascending bound, so that most colours
// measure only the first few swatches of their box's list.
class BoxLists {
 public:
  static constexpr int kBoxes = 32 * 32 * 32;
  static int keyOf(const CellColours::Colour& c) {
    return (int(c.v[0]) >> 3) * 1024 + (int(c.v[1]) >> 3) * 32 + (int(c.v[2]) >> 3);
  }

  explicit BoxLists(const SortedSwatches& q) : q_(q), boxes_(kBoxes) {}

  size_t best(const CellColours::Colour& c, WindowSearch& search, int guess, double& least) {
    int key = keyOf(c);
    Box& box = boxes_[key];
    if (box.count < 0) {
      size_t slot = search.best(c, guess, least);
      fill(box, key, least);
      return slot;
    }
    least = std::numeric_limits<double>::infinity();
    int at = -1;
    const Entry* e = &entries_[box.first];
    const Entry* end = e + box.count;
    for (; e != end && e->bound <= least; ++e) {
      double v = q_.loss(c, e->slot);
      if (at < 0 || v < least || (v == least && q_.position[e->slot] < q_.position[at])) {
        least = v;
        at = e->slot;
      }
    }
    // Swatches left out of the box's list are bounded by its cut, which must still rule them out.
    if (!(least < box.cut)) return search.best(c, at >= 0 ? at : guess, least);
    return size_t(at);
  }

 private:
  struct Box {
    int first = 0, count = -1;  // count -1: not built yet
    double cut = 0;
  };
  struct Entry {
    double bound;
    int slot;
  };

  // Lists the swatches whose RGB part alone, at its least over the box, is below the cut. The cut is
  // set from the first colour met in the box, loosely enough that its neighbours in the box rarely
  // need the whole search.
  void fill(Box& box, int key, double least) {
    const double lo[3] = {double((key >> 10) * 8), double(((key >> 5) & 31) * 8), double((key & 31) * 8)};
    box.cut = 2 * least + 48;
    box.first = int(entries_.size());
    for (size_t slot = 0; slot < q_.count(); ++slot) {
      double l1 = 0, l2 = 0;
      for (int ch = 0; ch < 3; ++ch) {
        double v = q_.colour[slot][ch];
        double d = v < lo[ch] ? lo[ch] - v : (v > lo[ch] + 8 ? v - lo[ch] - 8 : 0);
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

  const SortedSwatches& q_;
  std::vector<Box> boxes_;
  std::vector<Entry> entries_;
};

// Box lists pay for themselves only when their boxes are shared by many colours: filling a box costs
// about as much as five window searches, and a search in a filled box still about a fifth of one.
bool manyColoursToABox(const CellColours& cells) {
  std::vector<uint8_t> seen(BoxLists::kBoxes, 0);
  size_t boxes = 0;
  for (const CellColours::Colour& c : cells.colours) {
    uint8_t& s = seen[BoxLists::keyOf(c)];
    boxes += s == 0;
    s = 1;
  }
  return cells.colours.size() >= 8 * boxes;
}

}  // namespace

Grid assignCells(const Run& run, CellColours& cells, const std::vector<int>& chosen) {
  Grid grid(run.n, -1);
  cells.assigned.clear();
  cells.assignedLoss.clear();
  if (chosen.empty()) return grid;
  const SortedSwatches swatches(run, chosen);
  WindowSearch search(swatches);
  std::optional<BoxLists> boxes;
  if (manyColoursToABox(cells)) boxes.emplace(swatches);
  std::vector<int16_t>& of = cells.assigned;
  of.resize(cells.colours.size());
  cells.assignedLoss.resize(cells.colours.size());
  int guess = -1;
  for (size_t u = 0; u < cells.colours.size(); ++u) {
    const CellColours::Colour& c = cells.colours[u];
    double& loss = cells.assignedLoss[u];
    size_t slot = boxes ? boxes->best(c, search, guess, loss) : search.best(c, guess, loss);
    of[u] = static_cast<int16_t>(chosen[swatches.position[slot]]);
    guess = int(slot);
  }
  for (int i = 0; i < run.n; ++i)
    if (cells.of[i] >= 0) grid[i] = of[cells.of[i]];
  return grid;
}

}  // namespace tovel
