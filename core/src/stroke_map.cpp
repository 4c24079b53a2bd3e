/*
 * Weighs each cell's adjusted colour into a lightness, then looks along four axes for cells darker
 * than both opposite neighbours. The lightness of the whole grid must be stored first, because the
 * second loop reads cells ahead of the current one.
 */
#include "stroke_map.hpp"

#include <algorithm>

#include "stores.hpp"

namespace tovel {

StrokeMap strokeMap(const Grid& grid, const Run& run) {
  const int w = run.w, h = run.h, n = run.n;
  const std::vector<uint8_t>& s = *run.source;
  StrokeMap m;
  m.light.resize(n);
  m.ridge.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    const size_t p = 4 * static_cast<size_t>(i);
    m.light[i] = storeF32(0.3 * run.adj(s[p]) + 0.6 * run.adj(s[p + 1]) + 0.1 * run.adj(s[p + 2]));
  }
  // A ridge must be darker than both sides: a plain step between two fills is not a line.
  const int steps[4] = {1, w, w - 1, w + 1};
  // The outermost cells keep ridge 0, which keeps i - step and i + step inside the grid.
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const int i = y * w + x;
      if (grid[i] < 0) continue;
      for (int step : steps) {
        if (grid[i - step] < 0 || grid[i + step] < 0) continue;
        double contrast =
            std::min(static_cast<double>(m.light[i - step]), static_cast<double>(m.light[i + step])) -
            m.light[i];
        // Sides of 200 and 150 around a centre of 100 give 150 - 100 = 50; a deeper axis replaces
        // it, a shallower one does not.
        if (contrast >= 32) m.ridge[i] = storeByte(std::max(static_cast<double>(m.ridge[i]), contrast));
      }
    }
  }
  return m;
}

}  // namespace tovel
