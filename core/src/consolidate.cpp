// Late clean-ups of the fitting route, judged against the pass source: tiny boundary shades and
// seam blends give way to a neighbouring fill; large fills move to a better unused swatch.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "passes.hpp"
#include "source_colours.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

double channelDistance(const double* a, const std::array<int, 3>& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}
int channelDistance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Small groups at most this size may change; about 0.2% of the cells, between 4 and 24.
int seamLimitFor(int n) {
  // 1000 cells give 2, raised to 4; 5000 give 10; from 12000 on the limit stays 24.
  return std::max(4, std::min(24, static_cast<int>(std::floor(0.002 * static_cast<double>(n)))));
}

}  // namespace

// Takes connected groups of one colour in scan order and recolours the grid in place, so a later
// group sees its neighbours as already changed. Cells marked visited never start another group,
// even after a recolouring.
void consolidate(Grid& grid, const Run& run) {
  const int n = run.n;
  const size_t colours = run.rgb.size();
  const SourceColours src(run);
  std::vector<uint32_t> count(colours, 0);
  for (int i = 0; i < n; ++i)
    if (grid[i] >= 0) ++count[grid[i]];
  // Frozen before any change: the seam test asks how rare a colour was at the start, whereas count
  // follows the edits.
  const std::vector<uint32_t> initial = count;
  const size_t seamLimit = static_cast<size_t>(seamLimitFor(n));
  auto loss = [&](int i, int k) { return channelDistance(src.at(i), run.rgb[k]); };

  std::vector<uint8_t> visited(n, 0);
  std::vector<int> group, around;
  for (int start = 0; start < n; ++start) {
    if (grid[start] < 0 || visited[start]) continue;
    const int id = grid[start];
    group.assign(1, start);
    visited[start] = 1;
    around.clear();
    // group doubles as the flood's queue, walked by index because push_back may move its storage.
    // An oversized group is still flooded to its end so that all its cells become visited; only
    // the collecting of neighbour colours stops.
    for (size_t head = 0; head < group.size(); ++head) {
      run.each(group[head], [&](int k) {
        const int c = grid[k];
        if (c == id) {
          if (!visited[k]) {
            visited[k] = 1;
            group.push_back(k);
          }
        } else if (c >= 0 && group.size() <= seamLimit &&
                   std::find(around.begin(), around.end(), c) == around.end()) {
          around.push_back(c);
        }
      });
    }
    if (group.size() > seamLimit) continue;
    // One stroke cell is enough to spare the whole group.
    if (std::any_of(group.begin(), group.end(), [&](int j) { return strokeCell(run, j); })) continue;
    const double size = static_cast<double>(group.size());

    // Absorb: the neighbouring fill whose mean extra error is smallest, unless one cell would lose a
    // strong accent to it.
    int target = id;
    // A colour with at most 6 cells left in the grid gives way more readily. The bar then drops to
    // the best mean so far, so ties keep the fill met first.
    double bar = count[id] <= 6 ? 110 : 40;
    for (int k : around) {
      if (group.size() > 4 || count[k] < 5) continue;
      double sum = 0;
      bool vetoed = false;
      for (int j : group) {
        double old = loss(j, id), diff = loss(j, k) - old;
        // Refuses a fill that costs one cell over 190, or over 70 where the present colour fits
        // well. An old loss of 20 rising to 100 is vetoed; 50 rising to 130 is not.
        if (diff > 190 || (old < 35 && diff > 70)) {
          vetoed = true;
          break;
        }
        sum += diff;
      }
      if (vetoed) continue;
      double mean = sum / size;
      if (mean < bar) {
        bar = mean;
        target = k;
      }
    }

    // Seam: a group whose source lies between the two fills on either side goes to the nearer one.
    if (initial[id] >= 2 && initial[id] <= seamLimit && around.size() == 2) {
      // This test runs after the absorb step and overrides its target when it succeeds.
      const int a = around[0], b = around[1];
      const std::array<int, 3>& A = run.rgb[a];
      const double V[3] = {static_cast<double>(run.rgb[b][0] - A[0]), static_cast<double>(run.rgb[b][1] - A[1]),
                           static_cast<double>(run.rgb[b][2] - A[2])};
      const double L = V[0] * V[0] + V[1] * V[1] + V[2] * V[2];
      // The two fills must lie more than 100 apart in straight RGB distance, which also keeps the
      // division by L away from zero.
      bool blend = L > 10000;
      for (size_t g = 0; blend && g < group.size(); ++g) {
        const int j = group[g];
        bool nearA = false, nearB = false;
        run.each(j, [&](int k) {
          nearA = nearA || grid[k] == a;
          nearB = nearB || grid[k] == b;
        });
        if (!nearA || !nearB) {
          blend = false;
          break;
        }
        const double* s = src.at(j);
        const double O[3] = {s[0] - A[0], s[1] - A[1], s[2] - A[2]};
        // t is the source's place along the line from A (0) to B (1). With A black, B at 200, 200,
        // 200 and a source of 100, 110, 90, t is 60000 / 120000 = 0.5 and the offsets from the
        // line are 0, 10 and -10, all under 18, so the cell counts as a blend.
        const double t = (O[0] * V[0] + O[1] * V[1] + O[2] * V[2]) / L;
        if (!(t > 0.15 && t < 0.85)) blend = false;
        for (int c = 0; c < 3 && blend; ++c)
          if (!(std::fabs(O[c] - t * V[c]) < 18)) blend = false;
      }
      if (blend) {
        double sum = 0;
        for (int j : group) sum += loss(j, a) - loss(j, b);
        target = sum < 0 ? a : b;
      }
    }

    if (target != id) {
      for (int j : group) grid[j] = static_cast<int16_t>(target);
      // Kept in step with the grid, since later groups test these counts in the absorb step.
      count[id] -= static_cast<uint32_t>(group.size());
      count[target] += static_cast<uint32_t>(group.size());
    }
  }
}

// Moves a colour's cells together or not at all. The cell lists are taken once at the start and
// stay valid because a move only targets a swatch not yet used, so two colours never merge.
void refit(Grid& grid, const Run& run, const std::vector<int>& allow) {
  const int n = run.n;
  const int colours = static_cast<int>(run.rgb.size());
  // Colour sets in order of each colour's first cell; `used` bars every colour present at the start.
  std::vector<int> order;
  std::vector<std::vector<int>> cells(colours);
  std::vector<uint8_t> used(colours, 0);
  for (int i = 0; i < n; ++i) {
    const int c = grid[i];
    if (c < 0) continue;
    if (cells[c].empty()) order.push_back(c);
    cells[c].push_back(i);
    used[c] = 1;
  }
  const SourceColours src(run);
  uint32_t histogram[3][256];

  for (int id : order) {
    const std::vector<int>& list = cells[id];
    if (list.size() < 20) continue;

    // The per-channel lower median of the source, made integral.
    std::fill(&histogram[0][0], &histogram[0][0] + 3 * 256, 0u);
    // The rounded source channels index the histogram directly, so they must lie in 0..255.
    for (int i : list)
      for (int c = 0; c < 3; ++c) ++histogram[c][static_cast<int>(roundHalfUp(src.at(i)[c]))];
    std::array<int, 3> M{};
    for (int c = 0; c < 3; ++c) {
      uint64_t cumulative = 0;
      for (int v = 0; v < 256; ++v) {
        cumulative += histogram[c][v];
        // Stops at the 10th value of 20 cells, or the 11th of 21.
        if (2 * cumulative >= list.size()) {
          M[c] = v;
          break;
        }
      }
    }
    const bool neutral = spread(M) <= 9;

    const std::array<int, 3>& own = run.rgb[id];
    // The strict test below then asks for a gain of at least 4: at distance 20 the bar is 17 and a
    // swatch must score 16 or less. At distance 3 or less nothing can win.
    int bar = channelDistance(M, own) - 3;
    int candidate = id;
    for (int k : allow) {
      if (k < 0 || k >= colours || used[k]) continue;
      // Measured from the present colour, not the median, which limits how far a fill can shift.
      if (channelDistance(run.rgb[k], own) > 58) continue;
      if (neutral && spread(run.rgb[k]) > 12) continue;
      int score = channelDistance(M, run.rgb[k]);
      if (score < bar) {
        bar = score;
        candidate = k;
      }
    }
    if (candidate == id) continue;

    const std::array<int, 3>& next = run.rgb[candidate];
    double gain = 0;
    // The median only nominates a swatch; the real cells decide. Their summed error must fall by
    // more than one unit per cell on average, so 20 cells need a gain above 20.
    for (int i : list) {
      const double* a = src.at(i);
      for (int c = 0; c < 3; ++c) gain += std::fabs(a[c] - own[c]) - std::fabs(a[c] - next[c]);
    }
    if (gain > static_cast<double>(list.size())) {
      // Bars the swatch to the colours still to come; the one given up stays barred too.
      used[candidate] = 1;
      for (int i : list) grid[i] = static_cast<int16_t>(candidate);
    }
  }
}

}  // namespace tovel
