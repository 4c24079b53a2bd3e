// finishAnime: fewer transition swatches (colours that exist only as thin bands between fills),
// smoother edges, and with outline protection the dark strokes restored and unified.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "passes.hpp"
#include "source_colours.hpp"
#include "stroke_map.hpp"

namespace tovel {

namespace {

// Repaints the grid in place through stages that share one Finisher. Small colours with hardly any
// solid core are dissolved into larger neighbours, then single edge cells move to a better
// matching side neighbour. With protection on, the grid is copied at that point, and the stroke
// repairs compare against the copy while writing to the live grid. The last stage undoes repairs
// that ended up as tiny patches, so it must run after the others.
constexpr double kInf = std::numeric_limits<double>::infinity();

// g refers to the caller's grid, while sm and cells are filled in the constructor and keep
// describing the grid as it arrived, whatever later stages write.
struct Finisher {
  Grid& g;
  const Run& run;
  const int w, h, n;
  const bool protect;
  const SourceColours src;
  const StrokeMap sm;
  std::vector<double> luma;            // per palette index
  std::vector<int> groupColour;        // colour groups in order of their first cell
  std::vector<std::vector<int>> cells; // per palette index, its cells when the pass began
  std::vector<uint8_t> dropped;        // per palette index, left the colour groups in stage 1
  std::vector<int> order;              // the colour order: groups not dropped
  Grid copy;                           // the grid after stage 2

  Finisher(Grid& grid, const Run& r)
      : g(grid), run(r), w(r.w), h(r.h), n(r.n), protect(r.req.protect), src(r), sm(strokeMap(grid, r)) {
    const size_t colours = run.rgb.size();
    luma.resize(colours);
    for (size_t c = 0; c < colours; ++c)
      luma[c] = 0.3 * run.rgb[c][0] + 0.6 * run.rgb[c][1] + 0.1 * run.rgb[c][2];
    cells.resize(colours);
    dropped.assign(colours, 0);
    for (int i = 0; i < n; ++i) {
      if (g[i] < 0) continue;
      if (cells[g[i]].empty()) groupColour.push_back(g[i]);
      cells[g[i]].push_back(i);
    }
  }

  double error(int i, int id) const { return meanDiff(src.at(i), run.rgb[id]); }
  bool stroke(int i) const { return strokeCell(run, i); }
  // Callers add ringOffset without bounds checks, so border cells must be excluded: there an
  // offset would wrap into the next row or leave the grid.
  bool interior(int i) const {
    const int x = i % w, y = i / w;
    return x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
  }
  // The 8-ring, clockwise from the upper left.
  static constexpr int kRingX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
  static constexpr int kRingY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
  // Opposite ring positions have negated offsets: with w = 10, p = 0 gives -11 and p = 4 gives
  // +11.
  int ringOffset(int p) const { return kRingY[p] * w + kRingX[p]; }

  void dropTransitionSwatches();
  void smoothEdges();
  void restoreWeakStrokes();
  void unifyStrokePaths();
  void revertRepairs();

  // Breadth-first walk over the 8-ring from `start`; `joins(j, k, diagonalStep)` decides each link.
  template <class Joins>
  void gather(int start, std::vector<uint8_t>& visited, std::vector<int>& out, Joins&& joins) const {
    // out is both the result and the queue. Cells are marked when pushed, so none enters twice,
    // and callers keep visited across calls so that a finished patch is not walked again.
    out.clear();
    out.push_back(start);
    visited[start] = 1;
    for (size_t q = 0; q < out.size(); ++q) {
      const int j = out[q], x = j % w, y = j / w;
      for (int p = 0; p < 8; ++p) {
        const int kx = x + kRingX[p], ky = y + kRingY[p];
        if (kx < 0 || kx >= w || ky < 0 || ky >= h) continue;
        const int k = ky * w + kx;
        if (visited[k] || !joins(j, k, kRingX[p] != 0 && kRingY[p] != 0)) continue;
        visited[k] = 1;
        out.push_back(k);
      }
    }
  }
};

void Finisher::dropTransitionSwatches() {
  int total = 0;
  std::vector<uint32_t> core(run.rgb.size(), 0);
  for (int i = 0; i < n; ++i) {
    if (g[i] < 0) continue;
    ++total;
    bool inside = true;
    run.each(i, [&](int k) { inside = inside && g[k] == g[i]; });
    core[g[i]] += inside;
  }
  std::vector<int> bySize = groupColour;
  // Smallest first, with equal sizes kept in order of first cell, so the result is deterministic.
  std::stable_sort(bySize.begin(), bySize.end(),
                   [&](int a, int b) { return cells[a].size() < cells[b].size(); });
  std::vector<uint8_t> reserved(run.rgb.size(), 0);
  std::vector<int> target;
  for (int id : bySize) {
    const std::vector<int>& list = cells[id];
    const double size = static_cast<double>(list.size());
    // A reserved colour has taken in cells that its list lacks, so dissolving it would leave those
    // behind. Of 10000 cells, a colour of 500 is small enough (limit 600) and may have at most 20
    // core cells.
    if (reserved[id] || size > 0.06 * total || core[id] > 0.04 * size) continue;
    target.assign(list.size(), -1);
    bool fails = false;
    int accents = 0;
    double loss = 0;
    for (size_t t = 0; t < list.size() && !fails; ++t) {
      const int i = list[t];
      const double base = error(i, id);
      double bestError = kInf;
      run.each(i, [&](int k) {
        const int c = g[k];
        // Sizes are those from the start of the pass; requiring a strictly larger colour stops two
        // equal ones from trading cells.
        if (c < 0 || c == id || cells[c].size() <= list.size()) return;
        // A line must not be lightened; the limit is summed in double precision.
        if (protect && sm.ridge[i] > 0 && luma[c] > static_cast<double>(sm.light[i]) + 18) return;
        const double e = error(i, c);
        if (e < bestError) {
          bestError = e;
          target[t] = c;
        }
      });
      // One cell without an acceptable substitute keeps the whole colour; nothing has been written
      // to g for it yet.
      if (target[t] < 0 || bestError - base > 112) {
        fails = true;
        break;
      }
      if (base < 10 && bestError - base > 42) ++accents;  // the colour is real here
      loss += bestError - base;
    }
    // For 50 cells, a seventh accent or a summed loss above 2200 keeps the colour.
    if (fails || accents > 0.12 * size || loss > 44 * size) continue;
    for (size_t t = 0; t < list.size(); ++t) {
      g[list[t]] = static_cast<int16_t>(target[t]);
      reserved[target[t]] = 1;
    }
    dropped[id] = 1;
  }
  for (int c : groupColour)
    if (!dropped[c]) order.push_back(c);
}

void Finisher::smoothEdges() {
  for (int i = 0; i < n; ++i) {
    if (!interior(i) || g[i] < 0 || (protect && sm.ridge[i] > 0)) continue;
    const int id = g[i];
    // A neighbour must beat the present colour by more than 6: at error 20 it needs less than 14,
    // and at 6 or below nothing can win.
    double best = error(i, id) - 6;
    if (best <= 0) continue;
    bool has[8];
    for (int p = 0; p < 8; ++p) has[p] = g[i + ringOffset(p)] == id;
    int transitions = 0;
    // Counts changes around the closed ring, p = 0 being compared with p = 7. One arc gives 2, two
    // separate arcs give 4. Earlier moves are already in g, so the test holds for the current
    // grid.
    for (int p = 0; p < 8; ++p) transitions += has[p] != has[(p + 7) % 8];
    int same = 0, next = -1;
    for (int p : {1, 3, 5, 7}) {  // up, right, down, left
      const int c = g[i + ringOffset(p)];
      if (c < 0) continue;
      if (c == id) {
        ++same;
      } else {
        const double e = error(i, c);
        if (e < best) {
          best = e;
          next = c;
        }
      }
    }
    // The cells of id around i form one unbroken arc, so moving i severs no thin or diagonal path.
    if (next >= 0 && transitions == 2 && same >= 2) g[i] = static_cast<int16_t>(next);
  }
}

void Finisher::restoreWeakStrokes() {
  for (int i = 0; i < n; ++i) {
    if (!interior(i) || copy[i] < 0) continue;
    const int id = copy[i];
    const double light = sm.light[i];
    if (stroke(i)) {
      // With light 80, a swatch of luma above 66 is replaced by one of at most 58, preferably near
      // 44; if none qualifies the cell stays.
      if (luma[id] > light - 14) {  // a stroke drawn in a swatch too light for it
        double bestScore = kInf;
        int pick = -1;
        for (int c : order) {
          if (!(luma[c] <= light - 22)) continue;
          const double score = std::fabs(luma[c] - 0.55 * light) + 0.3 * error(i, c);
          if (score < bestScore) {
            bestScore = score;
            pick = c;
          }
        }
        if (pick >= 0) g[i] = static_cast<int16_t>(pick);
      }
      continue;
    }
    if (!(sm.ridge[i] > 0 && luma[id] > light + 10)) continue;  // a ridge drawn clearly too light
    int support = 0, chosen = -1;
    bool along = false;
    double best = kInf;
    for (int p = 0; p < 8; ++p) {
      const int s = ringOffset(p), k = i + s, c = copy[k];
      if (c < 0 || sm.ridge[k] == 0) continue;
      ++support;
      // i - s is the cell opposite k, so this finds a ridge running straight through i with
      // similar light on both sides.
      if (sm.ridge[i - s] > 0 && std::fabs(static_cast<double>(sm.light[k]) - sm.light[i - s]) < 85) along = true;
      if (luma[c] <= light + 4) {
        const double e = error(i, c);
        if (e < best) {
          best = e;
          chosen = c;
        }
      }
    }
    if (support < 2) continue;
    // best and chosen carry over from the ring, so a palette colour wins only by a smaller error.
    if (along && sm.ridge[i] >= 42) {
      // A fine stroke whose cells were all quantised to the background.
      for (int c : order) {
        if (!(luma[c] <= light + 4)) continue;
        const double e = error(i, c);
        if (e < best) {
          best = e;
          chosen = c;
        }
      }
    }
    // With no candidate best is still infinite, so this also keeps chosen = -1 from being written.
    if (!(best <= error(i, id) + (along ? 56 : 18))) continue;
    bool touches = along;
    // Without a line through i, the repair must join a side neighbour that already has the chosen
    // colour, before or after repair.
    run.each(i, [&](int k) { touches = touches || copy[k] == chosen || g[k] == chosen; });
    if (touches) g[i] = static_cast<int16_t>(chosen);
  }
}

void Finisher::unifyStrokePaths() {
  std::vector<uint8_t> visited(n, 0);
  std::vector<int> path;
  for (int s = 0; s < n; ++s) {
    if (!stroke(s) || g[s] < 0 || visited[s]) continue;
    // Links ignore colour, so a stroke broken into several swatches is still gathered as one path.
    gather(s, visited, path, [&](int, int k, bool) { return stroke(k) && g[k] >= 0; });
    double sum = 0, lo = 255, hi = 0;
    for (int j : path) {
      sum += sm.light[j];
      lo = std::min(lo, static_cast<double>(sm.light[j]));
      hi = std::max(hi, static_cast<double>(sm.light[j]));
    }
    // Very short paths, and those whose light varies by more than 95, keep their colours, as one
    // swatch would not suit them.
    if (path.size() < 5 || hi - lo > 95) continue;
    double bestLoss = kInf;
    int pick = -1;
    for (int c : order) {
      // The swatch must be darker than even the darkest cell: with lo 80 and mean 100, luma is at
      // most 64 and ideally 53, with a penalty for spread.
      if (!(luma[c] <= lo - 16)) continue;
      const double loss =
          std::fabs(luma[c] - 0.53 * sum / static_cast<double>(path.size())) + 0.6 * spread(run.rgb[c]);
      if (loss < bestLoss) {
        bestLoss = loss;
        pick = c;
      }
    }
    if (pick >= 0)
      for (int j : path) g[j] = static_cast<int16_t>(pick);
  }
}

void Finisher::revertRepairs() {
  std::vector<uint8_t> visited(n, 0);
  std::vector<int> runCells;
  for (int s = 0; s < n; ++s) {
    if (g[s] == copy[s] || stroke(s) || visited[s]) continue;
    const int colour = g[s];
    // The walk also crosses unchanged cells of this colour, so a repair that extends an existing
    // patch counts with it. Diagonal links need a ridge at both ends.
    gather(s, visited, runCells, [&](int j, int k, bool diagonalStep) {
      return g[k] == colour && (!diagonalStep || (sm.ridge[j] > 0 && sm.ridge[k] > 0));
    });
    // Patches of one or two cells go back to the copy, except for their stroke cells.
    if (runCells.size() > 2) continue;
    for (int j : runCells)
      if (!stroke(j)) g[j] = copy[j];
  }
}

}  // namespace

void finishAnime(Grid& grid, const Run& run) {
  if (run.n == 0) return;
  Finisher f(grid, run);
  f.dropTransitionSwatches();
  f.smoothEdges();
  if (!f.protect) return;
  // Taken after smoothing, so that reverting a repair keeps the smoothed edges.
  f.copy = grid;
  f.restoreWeakStrokes();
  if (hasStrokeMap(run)) f.unifyStrokePaths();
  f.revertRepairs();
}

}  // namespace tovel
