// A small line-art picture for testing the passes directly: a palette, a grid drawn as rows of
// letters ('a' is palette index 0, '.' an empty cell) and a pass source that starts as the swatch
// colour of each cell (white under empty cells).
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "run.hpp"

namespace tovel::testing {

using Rgb = std::array<int, 3>;

inline Grid parseGrid(const std::vector<std::string>& rows) {
  Grid g;
  for (const auto& r : rows)
    for (char c : r) g.push_back(c == '.' ? -1 : static_cast<int16_t>(c - 'a'));
  return g;
}

struct LineArt {
  Request req;
  Run run{req};
  Grid grid;

  LineArt(const std::vector<Rgb>& swatches, const std::vector<std::string>& rows) {
    req.w = static_cast<int>(rows[0].size());
    req.h = static_cast<int>(rows.size());
    run.w = req.w;
    run.h = req.h;
    run.n = run.w * run.h;
    for (const Rgb& s : swatches) run.rgb.push_back(s);
    grid = parseGrid(rows);
    req.data.assign(4 * static_cast<size_t>(run.n), 255);
    for (int i = 0; i < run.n; ++i)
      if (grid[i] >= 0) setSource(i, run.rgb[grid[i]]);
    run.source = &req.data;
  }
  LineArt(const LineArt&) = delete;

  void setSource(int i, Rgb c) {
    for (int k = 0; k < 3; ++k) req.data[4 * i + k] = static_cast<uint8_t>(c[k]);
  }
  // Paints the source from rows of letters; a letter found in `colours` sets that cell.
  void paintSource(const std::vector<std::string>& rows, const std::map<char, Rgb>& colours) {
    int i = 0;
    for (const auto& r : rows)
      for (char c : r) {
        auto it = colours.find(c);
        if (it != colours.end()) setSource(i, it->second);
        ++i;
      }
  }
  void setStrokes(const std::vector<std::string>& rows) {
    req.strokes.clear();
    for (const auto& r : rows)
      for (char c : r) req.strokes.push_back(c == '1' ? 1 : 0);
  }
  int at(int x, int y) const { return grid[y * run.w + x]; }
  Grid expect(const std::vector<std::string>& rows) const { return parseGrid(rows); }
};

}  // namespace tovel::testing
