// The pen-and-paper path of the easy level: a pen drawing on white paper becomes pen beads on paper
// beads. It declines (leaving the grid untouched) unless the picture is such a drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ink.hpp"
#include "passes.hpp"
#include "source_colours.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

// paperInk's swatch choice: nearest grey level, with a charge on tint.
int pickGrey(const Run& run, const std::vector<int>& allow, double value) {
  int best = -1;
  double bestScore = std::numeric_limits<double>::infinity();
  for (int k : allow) {
    const auto& c = run.rgb[k];
    double score = std::fabs(sumRgb(c) / 3.0 - value) + 1.4 * spread(c);
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  return best;
}

}  // namespace

bool paperInk(Grid& grid, const Run& run, const std::vector<int>& allow) {
  const int w = run.w, h = run.h, n = run.n;
  if (n <= 0 || allow.empty()) return false;
  const std::vector<uint8_t>& s = *run.source;

  // Survey: every cell filled and grey.
  std::vector<uint8_t> grey(n);
  int paper = 0, solid = 0, marks = 0, strokeCells = 0;
  for (int i = 0; i < n; ++i) {
    if (grid[i] < 0) return false;
    const size_t p = 4 * static_cast<size_t>(i);
    double r = run.adj(s[p]), g = run.adj(s[p + 1]), b = run.adj(s[p + 2]);
    if (std::max({r, g, b}) - std::min({r, g, b}) > 9) return false;
    grey[i] = static_cast<uint8_t>(roundHalfUp((r + g + b) / 3));
    const int v = grey[i];
    if (v >= 246) ++paper;
    if (v < 65) ++solid;
    if (v < 210) ++marks;
    if (strokeCell(run, i)) ++strokeCells;
  }
  if (paper < 0.55 * n || solid > 0.015 * n || strokeCells < 5 || strokeCells < 0.15 * marks) return false;

  // Ink: dark cells, stroke cells, and mid greys lighter on both sides of some axis.
  std::vector<uint8_t> ink(n, 0);
  std::vector<int> samples;
  for (int i = 0; i < n; ++i) {
    const int v = grey[i], x = i % w, y = i / w;
    bool across = x > 0 && x < w - 1 && grey[i - 1] > v + 18 && grey[i + 1] > v + 18;
    bool down = y > 0 && y < h - 1 && grey[i - w] > v + 18 && grey[i + w] > v + 18;
    if (v < 166 || strokeCell(run, i) || (v < 223 && (across || down))) {
      ink[i] = 1;
      samples.push_back(v);
    }
  }

  // Faint-line rescue: dashes thinner than a cell leave only a few per cent of coverage; a long
  // coherent ridge on clean paper is kept, isolated compression marks are not.
  if (paper > 0.88 * n && samples.size() < 0.06 * n) {
    std::vector<uint8_t> faint(n, 0);
    for (int i = 0; i < n; ++i) {
      if (!interior(i, w, h) || grey[i] > 248) continue;
      const int v = grey[i];
      auto valley = [&](int first, int second) {
        return v < grey[first] && v <= grey[second] && std::max(grey[first], grey[second]) >= 252;
      };
      if (ink[i] || valley(i - 1, i + 1) || valley(i - w, i + w)) faint[i] = 1;
    }
    std::vector<uint8_t> seen(n, 0);
    std::vector<int> run8;
    for (int start = 0; start < n; ++start) {
      if (!faint[start] || seen[start]) continue;
      run8.assign(1, start);
      seen[start] = 1;
      for (size_t head = 0; head < run8.size(); ++head) {
        const int c = run8[head], cx = c % w, cy = c / w;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = cx + dx, ny = cy + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
            int k = ny * w + nx;
            if (faint[k] && !seen[k]) {
              seen[k] = 1;
              run8.push_back(k);
            }
          }
      }
      if (run8.size() < 10) continue;
      for (int c : run8)
        if (!ink[c]) {
          ink[c] = 1;
          samples.push_back(grey[c]);
        }
    }
  }
  if (samples.empty()) return false;

  // One continuous pen tone: the upper median of the ink, never lighter than 159.
  std::sort(samples.begin(), samples.end());
  const int tone = std::min(159, samples[samples.size() / 2]);
  const int pen = pickGrey(run, allow, tone), bg = pickGrey(run, allow, 255);
  const auto& P = run.rgb[pen];
  const auto& B = run.rgb[bg];
  if (spread(P) > 22 || pen == bg || std::min({B[0], B[1], B[2]}) < 225 || std::max({P[0], P[1], P[2]}) > 192)
    return false;

  // Small ink groups: join them to nearby ink through the darkest elbow, or drop isolated specks.
  std::vector<uint8_t> visited(n, 0), inGroup(n, 0);
  std::vector<int> group;
  for (int start = 0; start < n; ++start) {
    if (!ink[start] || visited[start]) continue;
    group.assign(1, start);
    visited[start] = 1;
    for (size_t head = 0; head < group.size(); ++head)
      run.each(group[head], [&](int k) {
        if (ink[k] && !visited[k]) {
          visited[k] = 1;
          group.push_back(k);
        }
      });
    if (group.size() > 3) continue;
    for (int j : group) inGroup[j] = 1;
    int elbow = -1, bound = 249;
    for (int j : group)
      run.each(j, [&](int k) {
        if (ink[k] || grey[k] >= bound) return;
        int inkAround = 0, outside = 0;
        run.each(k, [&](int m) {
          if (ink[m]) {
            ++inkAround;
            if (!inGroup[m]) ++outside;
          }
        });
        if (inkAround == 2 && outside >= 1) {
          elbow = k;
          bound = grey[k];
        }
      });
    if (elbow >= 0) {
      ink[elbow] = 1;
    } else {
      bool keep = false;
      for (int j : group) {
        if (strokeCell(run, j) || grey[j] <= 145) keep = true;
        const int x = j % w, y = j / w;
        for (int dy : {-1, 1})
          for (int dx : {-1, 1}) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && nx < w && ny >= 0 && ny < h && ink[ny * w + nx]) keep = true;
          }
      }
      if (!keep)
        for (int j : group) ink[j] = 0;
    }
    for (int j : group) inGroup[j] = 0;
  }

  for (int i = 0; i < n; ++i) grid[i] = static_cast<int16_t>(ink[i] ? pen : bg);
  return true;
}

}  // namespace tovel
