// The dense-ink path of the easy level: a monochrome ink illustration becomes paper, ink and at most
// one middle grey. It declines (leaving the grid untouched) unless the picture is such a drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ink.hpp"
#include "passes.hpp"
#include "source_colours.hpp"
#include "stores.hpp"
#include "stroke_map.hpp"

namespace tovel {

namespace {

// Changes of a property walking a cell's 8-ring clockwise from the upper left, the first cell
// compared with the last. The cell must be interior.
template <class Has>
int ringTransitions(int i, int w, Has&& has) {
  const int ring[8] = {-w - 1, -w, -w + 1, 1, w + 1, w, w - 1, -1};
  int changes = 0;
  bool before = has(i + ring[7]);
  for (int off : ring) {
    bool now = has(i + off);
    if (now != before) ++changes;
    before = now;
  }
  return changes;
}

}  // namespace

bool denseInk(Grid& grid, const Run& run, const std::vector<int>& allow) {
  const int w = run.w, h = run.h, n = run.n;
  const int limit = run.req.maxColors;
  const bool protect = run.req.protect;
  if (allow.size() < 2 || limit == 1 || n < 144) return false;

  const StrokeMap sm = strokeMap(grid, run);
  const std::vector<float>& light = sm.light;
  const std::vector<uint8_t>& ridge = sm.ridge;
  std::vector<int> tones(run.rgb.size());
  for (size_t k = 0; k < run.rgb.size(); ++k) tones[k] = static_cast<int>(roundHalfUp(sumRgb(run.rgb[k]) / 3.0));

  // Survey: enough paper, and enough edges to be a drawing rather than a gradient or a portrait.
  uint32_t histogram[256] = {};
  int visible = 0, paper = 0, edges = 0;
  for (int i = 0; i < n; ++i) {
    if (grid[i] < 0) continue;
    const int v = static_cast<int>(roundHalfUp(light[i]));
    ++histogram[v];
    ++visible;
    if (v >= 244) ++paper;
    if (ridge[i] >= 28) ++edges;
  }
  if (visible < 144 || paper < 0.14 * visible || edges < 0.025 * visible) return false;

  std::vector<int> choices;
  for (int k : allow)
    if (spread(run.rgb[k]) <= 12) choices.push_back(k);
  std::stable_sort(choices.begin(), choices.end(), [&](int a, int b) { return tones[a] < tones[b]; });
  if (choices.size() < 2 || choices.size() > 48) return false;

  // Paper, ink and at most one middle grey, chosen together against the histogram of light.
  std::vector<int> levels;
  for (int v = 0; v < 256; ++v)
    if (histogram[v]) levels.push_back(v);
  auto err = [&](int c, int v) {
    const auto& col = run.rgb[c];
    return (histogram[v] * static_cast<double>(std::abs(col[0] - v) + std::abs(col[1] - v) + std::abs(col[2] - v))) /
           3;
  };
  std::vector<int> chosen;
  double bestLoss = std::numeric_limits<double>::infinity();
  const int count = static_cast<int>(choices.size());
  for (int a = 0; a < count; ++a) {
    for (int b = a + 1; b < count; ++b) {
      const int A = choices[a], B = choices[b];
      if (tones[A] > 90 || tones[B] < 232) continue;
      for (int m = a; m < b; ++m) {
        const int M = choices[m];
        if (m > a && (limit == 2 || tones[M] - tones[A] < 48 || tones[B] - tones[M] < 48)) continue;
        double sum = 0;
        for (int v : levels) sum += std::min({err(A, v), err(B, v), err(M, v)});
        const double loss = (m == a ? 0 : 2.0 * visible) + sum;
        if (loss < bestLoss) {
          bestLoss = loss;
          chosen = m == a ? std::vector<int>{A, B} : std::vector<int>{A, M, B};
        }
      }
    }
  }
  if (chosen.empty()) return false;

  // Aim: with protect, dark ridges and stroke cells aim darker and shoulders lighter, so narrow
  // contours do not vanish into a middle grey.
  std::vector<float> aim(n);
  const int axes[4] = {1, w, w - 1, w + 1};
  for (int i = 0; i < n; ++i) {
    const double v = light[i];
    if (!protect) {
      aim[i] = storeF32(v);
      continue;
    }
    double shoulder = 0;
    if (interior(i, w, h))
      for (int d : axes)
        if (grid[i - d] >= 0 && grid[i + d] >= 0)
          shoulder = std::max(shoulder, v - std::max(static_cast<double>(light[i - d]), static_cast<double>(light[i + d])));
    const double r = ridge[i];
    aim[i] = storeF32(v - std::min(42.0, 0.68 * r) + std::min(28.0, 0.55 * std::max(0.0, shoulder - r)) -
                      (strokeCell(run, i) ? 28 : 0));
  }
  auto cost = [&](int id, int i) { return std::fabs(static_cast<double>(aim[i]) - tones[id]); };

  // The chosen colours run darkest first, so a strict comparison gives ties to the darker.
  for (int i = 0; i < n; ++i) {
    if (grid[i] < 0) continue;
    int best = chosen[0];
    for (int id : chosen)
      if (cost(id, i) < cost(best, i)) best = id;
    grid[i] = static_cast<int16_t>(best);
  }

  auto sweep = [&](int i) {
    if (grid[i] < 0) return;
    int best = -1;
    double bestLossHere = std::numeric_limits<double>::infinity();
    for (int id : chosen) {
      double sum = 0;  // the neighbours' charges are summed first, then added to the cost
      run.each(i, [&](int k) {
        if (grid[k] >= 0 && grid[k] != id)
          sum += 4 + 10 * std::max(0.0, 1 - std::fabs(static_cast<double>(light[i]) - light[k]) / 85);
      });
      const double loss = cost(id, i) + sum;
      if (loss < bestLossHere) {
        bestLossHere = loss;
        best = id;
      }
    }
    grid[i] = static_cast<int16_t>(best);
  };
  for (int i = 0; i < n; ++i) sweep(i);
  for (int i = n - 1; i >= 0; --i) sweep(i);

  consolidate(grid, run);

  // Repairs: a short stroke joins a neighbouring run of its colour through the cheapest elbow, or
  // the group takes the neighbouring colour that costs least.
  std::vector<uint8_t> visited(n), inGroup(n, 0);
  std::vector<int> group;
  for (int pass = 0; pass < 2; ++pass) {
    std::fill(visited.begin(), visited.end(), 0);
    for (int start = 0; start < n; ++start) {
      if (grid[start] < 0 || visited[start]) continue;
      const int id = grid[start];
      group.assign(1, start);
      visited[start] = 1;
      for (size_t head = 0; head < group.size(); ++head)
        run.each(group[head], [&](int k) {
          if (grid[k] == id && !visited[k]) {
            visited[k] = 1;
            group.push_back(k);
          }
        });
      if (group.size() > 2) continue;
      for (int j : group) inGroup[j] = 1;
      const double size = static_cast<double>(group.size());
      bool pen = false;
      if (protect)
        for (int j : group) pen = pen || strokeCell(run, j) || ridge[j] >= 55;

      int absorb = -1, elbow = -1;
      double lowestDiff = std::numeric_limits<double>::infinity();
      double lowestJoin = std::numeric_limits<double>::infinity();
      for (int j : group) {
        run.each(j, [&](int k) {
          const int c = grid[k];
          if (c < 0 || c == id) return;
          double sum = 0;
          for (int t : group) sum += cost(c, t) - cost(id, t);
          const double diff = sum / size;
          if (diff < lowestDiff) {
            lowestDiff = diff;
            absorb = c;
          }
          if (!interior(k, w, h)) return;
          if (protect && (strokeCell(run, k) || ridge[k] >= 55) && tones[id] > tones[c]) return;
          int same = 0, links = 0;
          run.each(k, [&](int m) {
            if (grid[m] == c) ++same;
            if (grid[m] == id && !inGroup[m]) ++links;
          });
          if (same == 0 || links == 0) return;
          if (same > 1 && ringTransitions(k, w, [&](int m) { return grid[m] == c; }) > 2) return;
          const double join = cost(id, k) - cost(c, k);
          if (join < lowestJoin) {
            lowestJoin = join;
            elbow = k;
          }
        });
      }
      for (int j : group) inGroup[j] = 0;
      if (elbow >= 0 && lowestJoin < 110 && (pen || lowestJoin < lowestDiff * size)) {
        grid[elbow] = static_cast<int16_t>(id);
      } else if (absorb >= 0 && lowestDiff < (pen ? 62 : 102)) {
        for (int j : group) grid[j] = static_cast<int16_t>(absorb);
      }
    }
  }
  return true;
}

}  // namespace tovel
