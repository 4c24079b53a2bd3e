// Area sampling of a picture into cells, and the thin-stroke map built from its dark coverage.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "stores.hpp"
#include "tovel/engine.hpp"
#include "tovel/request_check.hpp"

namespace tovel {

namespace {

// The source pixels that each cell's box overlaps along one axis, and by how much: the box of
// cell c runs from c*step to min(size, (c+1)*step) and overlaps `count[c]` consecutive pixels from
// `first[c]`, their overlaps stored from `offset[c]`.
struct Axis {
  std::vector<int> first, count, offset;
  std::vector<double> overlap;
};

Axis axis(int size, int cells, double step) {
  Axis out;
  out.first.resize(cells);
  out.count.resize(cells);
  out.offset.resize(cells);
  for (int c = 0; c < cells; ++c) {
    double lo = c * step;
    double hi = std::min(static_cast<double>(size), (c + 1) * step);
    out.first[c] = static_cast<int>(std::floor(lo));
    out.offset[c] = static_cast<int>(out.overlap.size());
    for (int p = out.first[c]; p < hi; ++p)
      out.overlap.push_back(std::min(p + 1.0, hi) - std::max(static_cast<double>(p), lo));
    out.count[c] = static_cast<int>(out.overlap.size()) - out.offset[c];
  }
  return out;
}

// A pixel is dark ink when its weighted light is below 78.
inline bool darkPixel(const uint8_t* px) { return 3 * px[0] + 6 * px[1] + px[2] < 780; }

inline double light(const std::vector<uint8_t>& means, int i) {
  const uint8_t* c = &means[4 * static_cast<size_t>(i)];
  return (3.0 * c[0] + 6.0 * c[1] + c[2]) / 10;
}

struct Sums {
  double r, g, b, total, dark;
};

// Adds one row of a cell's pixels to its sums, left to right. The weight of a pixel is
// alpha x the row's overlap x the column's overlap, in that order; alphaRow holds the first
// product. Dark pixels add a x 1 and the others a x 0, which is exact and needs no branch.
template <bool Dark, int Fixed>
inline void addRow(Sums& sums, const uint8_t* px, const double* overlap, int count, const double* alphaRow,
                   const double* value) {
  Sums s = sums;  // a local copy: byte reads may alias, so sums kept in memory would be reloaded
  const int n = Fixed > 0 ? Fixed : count;
  for (int k = 0; k < n; ++k, px += 4) {
    double a = alphaRow[px[3]] * overlap[k];
    s.r += a * value[px[0]];
    s.g += a * value[px[1]];
    s.b += a * value[px[2]];
    s.total += a;
    if constexpr (Dark) s.dark += a * value[darkPixel(px)];
  }
  sums = s;
}

// Sums the alpha-weighted pixels of every cell and stores its means (and dark coverage).
// A row of cells is summed one source row at a time; within every cell the pixels still come
// row by row, left to right. Cells are taken grouped by how many columns they span, so that the
// inner loop has a fixed length; the cells' sums are independent, so their order does not matter.
template <bool Dark>
void sumCells(const std::vector<uint8_t>& data, int width, int w, int h, const Axis& cols,
              const Axis& rows, double boxArea, AreaResult& res) {
  std::vector<std::vector<int>> byCount;
  for (int x = 0; x < w; ++x) {
    if (cols.count[x] >= static_cast<int>(byCount.size())) byCount.resize(cols.count[x] + 1);
    byCount[cols.count[x]].push_back(x);
  }
  std::vector<Sums> sums(w);
  double value[256];
  for (int v = 0; v < 256; ++v) value[v] = v;
  double alphaRow[256];
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), Sums{0, 0, 0, 0, 0});
    for (int k = 0; k < rows.count[y]; ++k) {
      const double sy = rows.overlap[rows.offset[y] + k];
      const uint8_t* line = &data[static_cast<size_t>(rows.first[y] + k) * width * 4];
      for (int v = 0; v < 256; ++v) alphaRow[v] = v * sy;
      for (int count = 0; count < static_cast<int>(byCount.size()); ++count) {
        auto run = [&](auto fixed) {
          for (int x : byCount[count])
            addRow<Dark, decltype(fixed)::value>(sums[x], line + static_cast<size_t>(cols.first[x]) * 4,
                                                 &cols.overlap[cols.offset[x]], count, alphaRow, value);
        };
        switch (count) {
          case 0: break;
          case 1: run(std::integral_constant<int, 1>{}); break;
          case 2: run(std::integral_constant<int, 2>{}); break;
          case 3: run(std::integral_constant<int, 3>{}); break;
          case 4: run(std::integral_constant<int, 4>{}); break;
          case 5: run(std::integral_constant<int, 5>{}); break;
          case 6: run(std::integral_constant<int, 6>{}); break;
          case 7: run(std::integral_constant<int, 7>{}); break;
          default: run(std::integral_constant<int, 0>{}); break;
        }
      }
    }
    for (int x = 0; x < w; ++x) {
      const Sums& s = sums[x];
      if (!(s.total > 0)) continue;
      size_t i = static_cast<size_t>(y) * w + x;
      if constexpr (Dark) res.coverage[i] = static_cast<uint8_t>(roundHalfUp(255 * s.dark / s.total));
      uint8_t* cell = &res.means[i * 4];
      cell[0] = storeByteClamped(s.r / s.total);
      cell[1] = storeByteClamped(s.g / s.total);
      cell[2] = storeByteClamped(s.b / s.total);
      cell[3] = storeByteClamped(s.total / boxArea);
    }
  }
}

}  // namespace

AreaResult areaGrid(const std::vector<uint8_t>& data, int width, int height, int w, int h, bool strokes) {
  std::string problem = areaProblem(data.size(), width, height, w, h);
  if (!problem.empty()) throw std::invalid_argument(problem);

  const size_t cells = static_cast<size_t>(w) * h;
  AreaResult res;
  res.means.assign(cells * 4, 0);
  if (strokes) res.coverage.assign(cells, 0);

  const double dx = static_cast<double>(width) / w;
  const double dy = static_cast<double>(height) / h;
  const Axis cols = axis(width, w, dx);
  const Axis rows = axis(height, h, dy);

  if (strokes)
    sumCells<true>(data, width, w, h, cols, rows, dx * dy, res);
  else
    sumCells<false>(data, width, w, h, cols, rows, dx * dy, res);
  return res;
}

void sampleStrokes(std::vector<uint8_t>& out, const std::vector<uint8_t>& means,
                   std::vector<uint8_t>& strokes, int w, int h) {
  std::string problem = strokesProblem(out.size(), means.size(), strokes.size(), w, h);
  if (!problem.empty()) throw std::invalid_argument(problem);
  const size_t cells = static_cast<size_t>(w) * h;

  const std::vector<uint8_t> cov = strokes;
  std::fill(strokes.begin(), strokes.end(), 0);
  std::vector<uint8_t> candidate(cells, 0);

  // A candidate is a coverage peak across a line: thin ink with clean, light shoulders two cells out.
  auto peakAcross = [&](int i, int s) {
    int c = cov[i], lo = cov[i - s], hi = cov[i + s];
    if (!(c > lo && c >= hi)) return false;
    if (lo + hi > c + 5) return false;
    if (cov[i - 2 * s] > 12 || cov[i + 2 * s] > 12) return false;
    double a = light(means, i - 2 * s), b = light(means, i + 2 * s);
    return std::abs(a - b) <= 42 && std::min(a, b) - light(means, i) >= 11;
  };
  for (int y = 2; y <= h - 3; ++y) {
    for (int x = 2; x <= w - 3; ++x) {
      int i = y * w + x;
      if (means[4 * static_cast<size_t>(i) + 3] < 180 || cov[i] < 13 || cov[i] > 150) continue;
      if (peakAcross(i, 1) || peakAcross(i, w)) candidate[i] = 1;
    }
  }

  // Paths: 8-connected candidates, grown breadth first; candidates sit two cells inside the border,
  // so no offset wraps to another row.
  const int offsets[8] = {1, -1, w, -w, w - 1, w + 1, -w - 1, -w + 1};
  std::vector<uint8_t> taken(cells, 0);
  std::vector<int> path;
  for (int start = 0; start < static_cast<int>(cells); ++start) {
    if (!candidate[start] || taken[start]) continue;
    path.clear();
    path.push_back(start);
    taken[start] = 1;
    for (size_t head = 0; head < path.size(); ++head) {
      for (int off : offsets) {
        int k = path[head] + off;
        if (candidate[k] && !taken[k]) {
          taken[k] = 1;
          path.push_back(k);
        }
      }
    }
    if (path.size() < 5) continue;
    for (int i : path) {
      strokes[i] = 1;
      for (int c = 0; c < 3; ++c) {
        size_t at = 4 * static_cast<size_t>(i) + c;
        out[at] = storeByteClamped(std::min(static_cast<double>(out[at]), 0.40 * means[at]));
      }
    }
  }
}

}  // namespace tovel
