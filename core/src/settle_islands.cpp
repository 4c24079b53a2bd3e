// settleIslands: every 4-connected patch of at most 4 cells is judged again against the source: a
// patch that blends two fills across a high-contrast seam is split between them, and others may be
// absorbed into an adjacent established fill, never across empty cells.
#include <algorithm>
#include <vector>

#include "passes.hpp"
#include "source_colours.hpp"

namespace tovel {

namespace {

// Colours in the order first met, each with a count.
struct Tally {
  std::vector<int> colour, count;
  void add(int c) {
    for (size_t k = 0; k < colour.size(); ++k)
      if (colour[k] == c) {
        ++count[k];
        return;
      }
    colour.push_back(c);
    count.push_back(1);
  }
};

constexpr int kEstablished = 5;  // size of a component of more than 4 cells

}  // namespace

void settleIslands(Grid& g, const Run& run) {
  const int w = run.w, h = run.h, n = run.n;
  const bool protect = run.req.protect;
  const SourceColours src(run);

  // Label the same-colour components, breadth first, and list those of at most 4 cells.
  std::vector<uint8_t> visited(n, 0), size(n, 0);
  std::vector<int> cells;       // the small regions' cells, region after region
  std::vector<int> regionStart; // where each small region begins in `cells`
  std::vector<int> queue;
  for (int s = 0; s < n; ++s) {
    if (g[s] < 0 || visited[s]) continue;
    const int id = g[s];
    queue.clear();
    queue.push_back(s);
    visited[s] = 1;
    for (size_t q = 0; q < queue.size(); ++q)
      run.each(queue[q], [&](int k) {
        if (!visited[k] && g[k] == id) {
          visited[k] = 1;
          queue.push_back(k);
        }
      });
    const uint8_t capped = static_cast<uint8_t>(std::min<size_t>(kEstablished, queue.size()));
    for (int c : queue) size[c] = capped;
    if (queue.size() <= 4) {
      regionStart.push_back(static_cast<int>(cells.size()));
      cells.insert(cells.end(), queue.begin(), queue.end());
    }
  }
  regionStart.push_back(static_cast<int>(cells.size()));

  static const double kBase[5] = {0, 50, 43, 30, 23};
  for (size_t r = 0; r + 1 < regionStart.size(); ++r) {
    const int* region = cells.data() + regionStart[r];
    const int count = regionStart[r + 1] - regionStart[r];
    const int id = g[region[0]];
    const std::array<int, 3>& from = run.rgb[id];
    auto inRegion = [&](int c) { return std::find(region, region + count, c) != region + count; };

    Tally support;
    bool diagonal = false;
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int t = 0; t < count; ++t) {
      const int j = region[t];
      run.each(j, [&](int k) {
        if (g[k] != id && g[k] >= 0 && size[k] >= kEstablished) support.add(g[k]);
      });
      const int x = j % w, y = j / w;
      for (int dy : {-1, 1}) {
        if (y + dy < 0 || y + dy >= h) continue;
        for (int dx : {-1, 1}) {
          if (x + dx < 0 || x + dx >= w) continue;
          const int c = (y + dy) * w + x + dx;
          if (g[c] == id && !inRegion(c)) diagonal = true;
        }
      }
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const int span = std::max(maxX - minX, maxY - minY);

    // Seam snap: a blend of two strongly different fills goes, cell by cell, to the nearer one.
    if (!diagonal && count <= 2 && support.colour.size() == 2) {
      const int a = support.colour[0], b = support.colour[1];
      const std::array<int, 3>& L = run.rgb[a];
      const std::array<int, 3>& R = run.rgb[b];
      const double X[3] = {static_cast<double>(R[0] - L[0]), static_cast<double>(R[1] - L[1]),
                           static_cast<double>(R[2] - L[2])};
      const double length = X[0] * X[0] + X[1] * X[1] + X[2] * X[2];
      if (length > 30000) {
        int target[2] = {-1, -1};
        bool all = true;
        for (int t = 0; t < count && all; ++t) {
          const int j = region[t];
          const double* v = src.at(j);
          const double tt = (X[0] * (v[0] - L[0]) + X[1] * (v[1] - L[1]) + X[2] * (v[2] - L[2])) / length;
          int want = -1;
          if (!(tt < 0 || tt > 1)) {
            const double p[3] = {L[0] + tt * X[0], L[1] + tt * X[1], L[2] + tt * X[2]};
            const double off = (std::fabs(v[0] - p[0]) + std::fabs(v[1] - p[1]) + std::fabs(v[2] - p[2])) / 3;
            if (!(off > 18)) {
              const int c = tt < 0.5 ? a : b;
              run.each(j, [&](int k) {
                if (g[k] == c && size[k] >= kEstablished) want = c;
              });
            }
          }
          target[t] = want;
          all = want >= 0;
        }
        if (all) {
          for (int t = 0; t < count; ++t) {
            g[region[t]] = static_cast<int16_t>(target[t]);
            size[region[t]] = kEstablished;
          }
          continue;
        }
      }
    }

    // Absorb into the adjacent established fill that costs least, with guards for pupils, glints
    // and diagonal strokes.
    double best = 0;
    int winner = id;
    for (size_t s = 0; s < support.colour.size(); ++s) {
      const int c = support.colour[s];
      const double gap = meanDiff(from, run.rgb[c]);
      if (protect && (gap > 115 || (diagonal && gap > 48) || (span >= 2 && gap > 64))) continue;
      double change = 0;
      for (int t = 0; t < count; ++t) {
        const double* v = src.at(region[t]);
        change += meanDiff(v, run.rgb[c]) - meanDiff(v, from);
      }
      const double allowance =
          (kBase[count] + std::min(12, 3 * support.count[s])) * (diagonal ? 0.75 : 1);
      const double cost = change / count + 0.12 * gap - allowance;
      if (cost < best) {
        best = cost;
        winner = c;
      }
    }
    if (winner != id)
      for (int t = 0; t < count; ++t) {
        g[region[t]] = static_cast<int16_t>(winner);
        size[region[t]] = kEstablished;
      }
  }
}

}  // namespace tovel
