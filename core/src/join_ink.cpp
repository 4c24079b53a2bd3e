// joinInk: a cell that touches no cell of its own colour either takes a neighbour's colour or grows
// into one neighbour so that a line continues, whichever matches the source better, without
// breaking an existing 4-connected line.
#include <vector>

#include "passes.hpp"
#include "source_colours.hpp"

namespace tovel {

namespace {

struct Joiner {
  Grid& g;
  const Run& run;
  const SourceColours src;

  double cost(int i, int id) const { return meanDiff(src.at(i), run.rgb[id]); }

  int degree(int i) const {
    int d = 0;
    run.each(i, [&](int k) { d += g[k] == g[i]; });
    return d;
  }

  // Whether k may take another colour without breaking its line.
  bool removable(int k) const {
    int same[4];
    int count = 0;
    run.each(k, [&](int j) {
      if (g[j] == g[k]) same[count++] = j;
    });
    if (count == 0) return true;
    for (int s = 0; s < count; ++s)
      if (degree(same[s]) < 2) return false;  // k is that cell's only link
    if (count == 1) return true;              // a free tip
    if (count == 2) {
      const int a = same[0], b = same[1];
      // A redundant corner: the diagonal cell closing the square of k, a and b has k's colour.
      return a + b != 2 * k && g[a + b - k] == g[k];
    }
    return false;
  }
};

}  // namespace

void joinInk(Grid& g, const Run& run) {
  const int w = run.w, h = run.h, n = run.n;
  const bool protect = run.req.protect;
  Joiner j{g, run, SourceColours(run)};
  std::vector<uint8_t> fixed(n, 0);

  for (int i = 0; i < n; ++i) {
    if (g[i] < 0 || fixed[i] || j.degree(i) > 0) continue;
    const int id = g[i];
    int nb[4];
    int nbCount = 0;
    run.each(i, [&](int k) {
      if (g[k] >= 0) nb[nbCount++] = k;
    });
    if (nbCount == 0) continue;

    // Same-coloured diagonals, up-left, up-right, down-left, down-right.
    const int x = i % w, y = i / w;
    int diag[4];
    bool has[4] = {false, false, false, false};
    const int dx[4] = {-1, 1, -1, 1}, dy[4] = {-1, -1, 1, 1};
    int diagCount = 0;
    for (int d = 0; d < 4; ++d) {
      const int cx = x + dx[d], cy = y + dy[d];
      if (cx < 0 || cx >= w || cy < 0 || cy >= h) continue;
      const int c = cy * w + cx;
      if (g[c] != id) continue;
      has[d] = true;
      diag[diagCount++] = c;
    }
    const bool through = protect && ((has[0] && has[3]) || (has[1] && has[2]));
    const double diagonalBonus = protect && diagCount > 0 ? 42 : 0;

    double score = 0;
    int target = -1, colour = -1;
    for (int t = 0; t < nbCount; ++t) {
      const int k = nb[t];
      const int other = g[k];
      const bool pair = j.degree(k) == 0;
      bool bridge = false;
      for (int d = 0; d < diagCount; ++d) {
        const int ddx = diag[d] % w - k % w, ddy = diag[d] / w - k / w;
        if ((ddx == 0 && (ddy == 1 || ddy == -1)) || (ddy == 0 && (ddx == 1 || ddx == -1))) bridge = true;
      }
      const double shrink = (j.cost(i, other) - j.cost(i, id)) + diagonalBonus - (pair ? 28 : 46);
      if (!through && shrink < score) {
        score = shrink;
        target = i;
        colour = other;
      }
      if (!fixed[k] && (bridge || pair) && j.removable(k)) {
        const double extend = (j.cost(k, id) - j.cost(k, other)) - (bridge ? 52 : 24);
        if (extend < score) {
          score = extend;
          target = k;
          colour = id;
        }
      }
    }
    if (target >= 0) {
      g[target] = static_cast<int16_t>(colour);
      fixed[target] = 1;
      fixed[i] = 1;
    }
  }
}

}  // namespace tovel
