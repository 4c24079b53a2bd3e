// The cells' stored colours, the histogram samples, and the assignment of cells to chosen swatches.
#include <algorithm>
#include <cstring>
#include <limits>

#include "fit.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

bool opaque(const std::vector<float>& buf, int i) { return buf[4 * size_t(i) + 3] >= 110; }

// Open-addressed map from a cell's working colour (three floats, compared bit for bit) to its entry.
class ColourIndex {
 public:
  explicit ColourIndex(size_t cells) {
    size_t cap = 16;
    while (cap < 2 * cells) cap <<= 1;
    keys_.resize(cap);
    slots_.assign(cap, -1);
    mask_ = cap - 1;
  }
  // The entry of key, or where a new one goes; `found` tells which.
  size_t find(const std::array<uint32_t, 3>& key, bool& found) const {
    uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + key[1] * 0xC2B2AE3D27D4EB4Full;
    h ^= (h >> 31) + key[2] * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    for (size_t at = h & mask_;; at = (at + 1) & mask_) {
      if (slots_[at] < 0) {
        found = false;
        return at;
      }
      if (keys_[at] == key) {
        found = true;
        return at;
      }
    }
  }
  int32_t value(size_t at) const { return slots_[at]; }
  void put(size_t at, const std::array<uint32_t, 3>& key, int32_t v) {
    keys_[at] = key;
    slots_[at] = v;
  }

 private:
  std::vector<std::array<uint32_t, 3>> keys_;
  std::vector<int32_t> slots_;
  size_t mask_ = 0;
};

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

CellColours storeCellColours(const Run& run) {
  CellColours cells;
  cells.of.assign(run.n, -1);
  ColourIndex index(run.n);
  const std::vector<float>& buf = run.buf;
  for (int i = 0; i < run.n; ++i) {
    if (!opaque(buf, i)) continue;
    const float* px = &buf[4 * size_t(i)];
    std::array<uint32_t, 3> key{bitsOf(px[0]), bitsOf(px[1]), bitsOf(px[2])};
    bool found;
    size_t at = index.find(key, found);
    if (found) {
      cells.of[i] = index.value(at);
      continue;
    }
    double r = run.adj(px[0]), g = run.adj(px[1]), b = run.adj(px[2]);
    Lab c = lab(r, g, b);
    cells.colours.push_back({{storeF32(r), storeF32(g), storeF32(b), storeF32(c.L), storeF32(c.a),
                              storeF32(c.b)}});
    int32_t id = static_cast<int32_t>(cells.colours.size() - 1);
    index.put(at, key, id);
    cells.of[i] = id;
  }
  return cells;
}

Samples histogramSamples(const Run& run, const CellColours& cells, const std::vector<uint8_t>& mask) {
  struct Bin {
    double r = 0, g = 0, b = 0, weight = 0;
  };
  std::vector<Bin> bins(4096);
  std::vector<int> used;  // bin keys in order of first use
  const std::vector<float>& buf = run.buf;
  for (int i = 0; i < run.n; ++i) {
    if (cells.of[i] < 0) continue;
    const float* px = &buf[4 * size_t(i)];
    // The sums take the unrounded adjusted values, not their 32-bit copies.
    double r = run.adj(px[0]), g = run.adj(px[1]), b = run.adj(px[2]);
    int key = (int(r) >> 4) * 256 + (int(g) >> 4) * 16 + (int(b) >> 4);
    double weight = !mask.empty() && mask[i] ? 3 : 1;
    Bin& bin = bins[key];
    if (bin.weight == 0) used.push_back(key);
    bin.r += r * weight;
    bin.g += g * weight;
    bin.b += b * weight;
    bin.weight += weight;
  }
  Samples s;
  for (int key : used) {
    const Bin& bin = bins[key];
    std::array<double, 3> mean{bin.r / bin.weight, bin.g / bin.weight, bin.b / bin.weight};
    s.rgb.push_back(mean);
    s.lab.push_back(lab(mean[0], mean[1], mean[2]));
    s.weight.push_back(bin.weight);
  }
  return s;
}

namespace {

// The chosen position with the least error for colour c (first position on ties). Candidates are
// visited outward from c's lightness; the Oklab lightness term alone bounds the loss from below, and
// it only grows further out, so a side ends once that bound exceeds the best loss found.
class Assigner {
 public:
  Assigner(const Run& run, const std::vector<int>& chosen) : run_(run), chosen_(chosen) {
    for (size_t k = 0; k < chosen.size(); ++k) order_.push_back(int(k));
    std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
      return run.labs[chosen[x]].L < run.labs[chosen[y]].L;
    });
    for (int k : order_) sortedL_.push_back(run.labs[chosen[k]].L);
  }

  int best(const CellColours::Colour& c) const {
    double L = c.v[3];
    size_t up = std::lower_bound(sortedL_.begin(), sortedL_.end(), L) - sortedL_.begin();
    size_t down = up;  // candidates below are down-1, down-2, ...
    double bestLoss = std::numeric_limits<double>::infinity();
    int bestK = -1;
    auto consider = [&](size_t at) {
      int k = order_[at];
      double loss = colourLoss(run_, c, chosen_[k]);
      if (loss < bestLoss || (loss == bestLoss && k < bestK)) {
        bestLoss = loss;
        bestK = k;
      }
    };
    bool upOpen = up < sortedL_.size(), downOpen = down > 0;
    while (upOpen || downOpen) {
      if (upOpen) {
        double dL = L - sortedL_[up];
        if (2400 * (dL * dL) > bestLoss) {
          upOpen = false;
        } else {
          consider(up);
          upOpen = ++up < sortedL_.size();
        }
      }
      if (downOpen) {
        double dL = L - sortedL_[down - 1];
        if (2400 * (dL * dL) > bestLoss) {
          downOpen = false;
        } else {
          consider(down - 1);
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
  for (size_t u = 0; u < cells.colours.size(); ++u)
    of[u] = static_cast<int16_t>(chosen[assigner.best(cells.colours[u])]);
  for (int i = 0; i < run.n; ++i)
    if (cells.of[i] >= 0) grid[i] = of[cells.of[i]];
  return grid;
}

}  // namespace tovel
