// The anime protection mask and the smoothing after the cell assignment: boundary sweeps, transition
// tones and the island merge of the easy level.
#include <cmath>

#include "fit.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

bool masked(const std::vector<uint8_t>& mask, int i) { return !mask.empty() && mask[i]; }

// Up to four (value, amount) pairs in order of first appearance.
struct Tally {
  int16_t value[16];
  double amount[16];
  int size = 0;
  void add(int16_t v, double a) {
    for (int k = 0; k < size; ++k)
      if (value[k] == v) {
        amount[k] += a;
        return;
      }
    value[size] = v;
    amount[size] = a;
    ++size;
  }
  double of(int16_t v) const {
    for (int k = 0; k < size; ++k)
      if (value[k] == v) return amount[k];
    return 0;
  }
};

}  // namespace

std::vector<uint8_t> animeMask(std::vector<float>& buf, int n, const Run& run) {
  const std::vector<float> copy(buf.begin(), buf.begin() + 4 * size_t(n));
  auto opaque = [&](int i) { return copy[4 * size_t(i) + 3] >= opaqueAlpha; };
  auto skin = [&](int i) {
    double r = copy[4 * size_t(i)], g = copy[4 * size_t(i) + 1], b = copy[4 * size_t(i) + 2];
    return r > 115 && r > g + 6 && g >= b - 5 && r - b < 130;
  };
  // Each cell's lum and skin test, taken once: every cell is read by up to four neighbours.
  std::vector<double> lum(n);
  std::vector<uint8_t> isSkin(n);
  for (int i = 0; i < n; ++i) {
    lum[i] = (3.0 * copy[4 * size_t(i)] + 6.0 * copy[4 * size_t(i) + 1] + copy[4 * size_t(i) + 2]) / 10;
    isSkin[i] = skin(i);
  }
  std::vector<uint8_t> mask(n, 0);
  for (int i = 0; i < n; ++i) {
    if (!opaque(i)) continue;
    const float* own = &copy[4 * size_t(i)];
    double edge = 0, sum[3] = {0, 0, 0};
    int face = 0, count = 0;
    double lumOwn = lum[i];
    bool skinOwn = isSkin[i];
    run.each(i, [&](int j) {
      if (!opaque(j)) return;
      edge = std::max(edge, std::fabs(lumOwn - lum[j]));
      if (!isSkin[j]) return;
      ++face;
      const float* other = &copy[4 * size_t(j)];
      double d = std::fabs(double(own[0]) - other[0]) + std::fabs(double(own[1]) - other[1]) +
                 std::fabs(double(own[2]) - other[2]);
      if (skinOwn && d <= 42) {
        for (int c = 0; c < 3; ++c) sum[c] += other[c];
        ++count;
      }
    });
    double r = own[0], g = own[1], b = own[2];
    bool blush = face > 0 && r > 165 && r - g > 32 && b > g + 6;
    if (blush || (edge > 62 && (lumOwn < 95 || lumOwn > 222))) {
      mask[i] = 1;
    } else if (count >= 2) {
      for (int c = 0; c < 3; ++c)
        buf[4 * size_t(i) + c] = storeF32(0.65 * own[c] + 0.35 * sum[c] / count);
    }
  }
  return mask;
}

void sweepBoundaries(Grid& grid, const Run& run, const CellColours& cells, const CellError& error,
                     const std::vector<uint8_t>& mask, double levelStrength) {
  double weight = levelStrength * 0.43 + (run.req.clean ? 7 : 0);
  double scale = run.req.protect ? 65 : 180;
  const int w = run.w;
  auto vote = [&](int i, int j) {
    const CellColours::Colour& a = cells.colours[cells.of[i]];
    const CellColours::Colour& b = cells.colours[cells.of[j]];
    double d = std::fabs(double(a.v[0]) - b.v[0]) + std::fabs(double(a.v[1]) - b.v[1]) +
               std::fabs(double(a.v[2]) - b.v[2]);
    return 1 / (1 + d / scale);
  };
  const int h = run.h;
  int16_t* g = grid.data();
  std::vector<uint8_t> changed(run.n, 0);
  const uint8_t* locked = mask.empty() ? nullptr : mask.data();
  // The cost of cell i's current value against those its neighbours vote for; it takes the first
  // strictly cheaper one.
  auto settle = [&](int i, int16_t current, const int16_t* value) {
    Tally votes;
    if (value[0] >= 0) votes.add(value[0], vote(i, i - 1));
    if (value[1] >= 0) votes.add(value[1], vote(i, i + 1));
    if (value[2] >= 0) votes.add(value[2], vote(i, i - w));
    if (value[3] >= 0) votes.add(value[3], vote(i, i + w));
    double own = votes.of(current);
    double least = error(i, current) - weight * own;
    // A cell still on its assigned swatch has the least error of all chosen swatches, so a value with
    // no more votes than its own cannot cost strictly less.
    bool assigned = !cells.assigned.empty() && cells.assigned[cells.of[i]] == current;
    for (int k = 0; k < votes.size; ++k) {
      if (votes.value[k] == current || (assigned && votes.amount[k] <= own)) continue;
      double cost = error(i, votes.value[k]) - weight * votes.amount[k];
      if (cost < least) {
        least = cost;
        g[i] = votes.value[k];
        changed[i] = 1;
      }
    }
  };
  auto visit = [&](int i, int x, int y) {
    int16_t current = g[i];
    if (current < 0 || (locked && locked[i])) return;
    // The neighbours in the order of each (left, right, up, down), -1 where there is none.
    int16_t value[4] = {x > 0 ? g[i - 1] : int16_t(-1), x < w - 1 ? g[i + 1] : int16_t(-1),
                        y > 0 ? g[i - w] : int16_t(-1), y < h - 1 ? g[i + w] : int16_t(-1)};
    // The current value's cost never beats itself: with no other value voted, nothing changes.
    if ((value[0] < 0 || value[0] == current) && (value[1] < 0 || value[1] == current) &&
        (value[2] < 0 || value[2] == current) && (value[3] < 0 || value[3] == current))
      return;
    settle(i, current, value);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) visit(y * w + x, x, y);
  // A cell left at its forward decision saw its left and upper neighbours as they still are; unless
  // its right or lower neighbour changed since, it would see the same votes and keep its value.
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x) {
      int i = y * w + x;
      if ((x < w - 1 && changed[i + 1]) || (y < h - 1 && changed[i + w])) visit(i, x, y);
    }
}

void resolveTransitionTones(Grid& grid, const Run& run, const CellError& error,
                            const std::vector<uint8_t>& mask, double levelStrength) {
  double tolerance =
      (run.req.method == "cartoon" ? 5.8 * levelStrength : 2.25 * levelStrength) + (run.req.clean ? 42 : 0);
  for (int i = 0; i < run.n; ++i) {
    int16_t own = grid[i];
    if (own < 0 || masked(mask, i)) continue;
    bool alone = true;
    run.each(i, [&](int j) { alone = alone && grid[j] != own; });
    if (!alone) continue;
    double ownError = error(i, own), least = 0;
    int16_t target = -1;
    run.each(i, [&](int j) {
      if (grid[j] < 0) return;
      double diff = error(i, grid[j]) - ownError;
      if (target < 0 || diff < least) {
        least = diff;
        target = grid[j];
      }
    });
    if (target >= 0 && least < tolerance) grid[i] = target;
  }
}

void simplifyIslands(Grid& grid, const Run& run, const CellError& error, const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> visited(run.n, 0);
  std::vector<int> region;
  const int w = run.w, n = run.n;
  for (int start = 0; start < n; ++start) {
    if (visited[start] || grid[start] < 0) continue;
    int16_t value = grid[start];
    region.assign(1, start);
    visited[start] = 1;
    Tally border;
    auto meet = [&](int j) {
      if (!visited[j] && grid[j] == value) {
        visited[j] = 1;
        region.push_back(j);
      } else if (grid[j] != value && grid[j] >= 0 && region.size() <= 4) {
        border.add(grid[j], 1);
      }
    };
    for (size_t head = 0; head < region.size(); ++head) {
      int i = region[head], x = i % w;  // the neighbours in the order of each
      if (x != 0) meet(i - 1);
      if (x < w - 1) meet(i + 1);
      if (i >= w) meet(i - w);
      if (i < n - w) meet(i + w);
    }
    if (region.size() > 4) continue;
    bool locked = false;
    for (int i : region) locked = locked || masked(mask, i);
    if (locked) continue;
    double size = double(region.size()), limit = 0, own[4];
    for (size_t k = 0; k < region.size(); ++k) own[k] = error(region[k], value);
    int16_t best = value;
    for (int k = 0; k < border.size; ++k) {
      double cost = 0;
      for (size_t r = 0; r < region.size(); ++r) cost += error(region[r], border.value[k]) - own[r];
      double delta = cost / size - 55 * border.amount[k] / size;
      if (delta < limit) {
        limit = delta;
        best = border.value[k];
      }
    }
    for (int i : region) grid[i] = best;
  }
}

}  // namespace tovel
