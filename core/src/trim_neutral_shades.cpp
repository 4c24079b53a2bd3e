// trimNeutralShades: a rare grey shade folds into a much more frequent grey that it touches, so a
// few anti-aliased cells do not cost a whole bag of beads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "passes.hpp"
#include "source_colours.hpp"

namespace tovel {

namespace {

// (120, 128, 136) has a spread of 16 and counts as grey; (120, 128, 140) has 20 and does not.
bool neutral(const std::array<int, 3>& c) { return spread(c) <= 18; }

int largestChannelGap(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

}  // namespace

void trimNeutralShades(Grid& g, const Run& run) {
  const int n = run.n;
  const size_t colours = run.rgb.size();
  std::vector<uint32_t> count(colours, 0);
  int total = 0;
  for (int i = 0; i < n; ++i)
    if (g[i] >= 0) {
      ++count[g[i]];
      ++total;
    }
  // With 100 filled cells the limit is 5; with 1000 it is 20.
  const double rare = std::max(5.0, 0.02 * total);
  std::vector<int> candidates;
  for (size_t id = 0; id < colours; ++id)
    if (count[id] >= 1 && count[id] <= rare && neutral(run.rgb[id])) candidates.push_back(static_cast<int>(id));
  if (candidates.empty()) return;

  std::vector<uint8_t> isCandidate(colours, 0);
  for (int id : candidates) isCandidate[id] = 1;
  std::vector<std::vector<int>> lists(colours);
  for (int i = 0; i < n; ++i)
    if (g[i] >= 0 && isCandidate[g[i]]) lists[g[i]].push_back(i);
  // The rarest shade goes first, so its cells already count towards a larger candidate when that
  // one is judged. Equal sizes keep their palette order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](int a, int b) { return lists[a].size() < lists[b].size(); });

  const SourceColours src(run);
  std::vector<int> touchColour, touches;
  for (int id : candidates) {
    const std::vector<int>& list = lists[id];
    const int m = static_cast<int>(list.size());
    // The lists are not rebuilt after a merge, so this one would miss the cells taken in and move
    // only part of the shade.
    if (count[id] != static_cast<uint32_t>(m)) continue;  // it has taken in an earlier candidate

    touchColour.clear();
    touches.clear();
    const double frequent = std::max(6, 5 * m);
    for (int i : list)
      run.each(i, [&](int k) {
        const int c = g[k];
        // This also rejects the shade itself, since m is always below max(6, 5 * m).
        if (c < 0 || count[c] < frequent || !neutral(run.rgb[c])) return;
        auto it = std::find(touchColour.begin(), touchColour.end(), c);
        if (it == touchColour.end()) {
          touchColour.push_back(c);
          touches.push_back(1);
        } else {
          ++touches[it - touchColour.begin()];
        }
      });

    double best = std::numeric_limits<double>::infinity();
    int winner = id;
    // The bound is a summed error over three channels: 4 cells may add 4 * 3 * 44 = 528, 6 cells
    // only 6 * 3 * 26 = 468.
    const double bound = m * 3 * (m <= 5 ? 44 : 26);
    for (size_t t = 0; t < touchColour.size(); ++t) {
      const int c = touchColour[t];
      // Contacts are counted per neighbour, so one cell can supply several. Four cells need at
      // least 2.6, in effect 3.
      if (touches[t] < 0.65 * m) continue;
      const int gap = largestChannelGap(run.rgb[c], run.rgb[id]);
      // With 1000 filled cells, a shade of more than 12 cells must lie within 32 on its widest
      // channel instead of 48.
      if (gap > 48 || (m > 0.012 * total && gap > 32)) continue;
      double increase = 0;
      for (int i : list) {
        const double* a = src.at(i);
        for (int ch = 0; ch < 3; ++ch) increase += std::fabs(a[ch] - run.rgb[c][ch]) - std::fabs(a[ch] - run.rgb[id][ch]);
      }
      if (increase <= bound && increase < best) {
        best = increase;
        winner = c;
      }
    }
    if (winner != id) {
      for (int i : list) g[i] = static_cast<int16_t>(winner);
      // The raised count makes a winner that is itself a candidate skip its own turn. The folded
      // shade's count stays, but no cell carries it any more.
      count[winner] += m;
    }
  }
}

}  // namespace tovel
