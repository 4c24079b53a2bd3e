// What the two ink-drawing paths of the easy level share.
#pragma once
#include <array>

namespace tovel {

// A cell with all eight neighbours inside the grid.
inline bool interior(int i, int w, int h) {
  int x = i % w, y = i / w;
  return x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
}

inline int sumRgb(const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; }

}  // namespace tovel
