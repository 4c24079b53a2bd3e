/*
 * Checks the two sampling steps of the engine on small RGBA pictures built in memory. areaGrid
 * reduces the pixels to a mean colour for each cell and, on request, a byte of dark coverage;
 * sampleStrokes then takes both, turns the coverage into stroke marks in place and darkens the
 * marked cells in a copy of the means. The order matters, as the second step reads what the first
 * one made. Expected values are worked out by hand, except on noise, where a literal summation
 * supplies them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "tovel/engine.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

struct Picture {
  int width, height;
  Bytes data;
  // size_t comes first so that the product is not computed in int.
  Picture(int wd, int ht, std::array<uint8_t, 4> fill) : width(wd), height(ht), data(size_t(wd) * ht * 4) {
    for (int i = 0; i < wd * ht; ++i)
      for (int c = 0; c < 4; ++c) data[4 * i + c] = fill[c];
  }
  // There is no bounds check: x and y must lie inside the picture.
  void set(int x, int y, std::array<uint8_t, 4> px) {
    for (int c = 0; c < 4; ++c) data[4 * (size_t(y) * width + x) + c] = px[c];
  }
};

constexpr std::array<uint8_t, 4> kPaper{255, 255, 255, 255};
constexpr std::array<uint8_t, 4> kInk{0, 0, 0, 255};
// With zero alpha a pixel has no weight in the colour means or in the coverage.
constexpr std::array<uint8_t, 4> kClear{0, 0, 0, 0};

struct AreaCase {
  const char* name;
  Picture pic;
  int w, h;
  // Four bytes for each cell in means, but a single one in coverage.
  Bytes means;     // expected, all cells
  Bytes coverage;  // expected
};

// Fills row by row from the top left. px must not hold more pixels than the picture; pixels it
// doesn't reach keep their fill.
Picture withPixels(Picture p, std::vector<std::array<uint8_t, 4>> px) {
  for (size_t i = 0; i < px.size(); ++i) p.set(int(i) % p.width, int(i) / p.width, px[i]);
  return p;
}

TEST(AreaGrid, Cases) {
  // A pixel is dark when 3 * red + 6 * green + blue is below 780, so grey 77 weighs 770 and grey
  // 78 weighs 780. Coverage is the dark share of the cell's alpha weight, which is why a dark
  // pixel of alpha 200 still gives 255, while a fully transparent one gives 0.
  const std::vector<AreaCase> cases = {
      {"same size copies every pixel, alpha included",
       withPixels(Picture(3, 1, kClear), {{10, 20, 30, 255}, {200, 100, 50, 120}, {9, 9, 9, 0}}), 3, 1,
       {10, 20, 30, 255, 200, 100, 50, 120, 0, 0, 0, 0}, {255, 0, 0}},
      {"a smaller source gives each cell the pixel it lies in",
       withPixels(Picture(2, 1, kClear), {{40, 50, 60, 200}, {1, 2, 3, 90}}), 4, 1,
       {40, 50, 60, 200, 40, 50, 60, 200, 1, 2, 3, 90, 1, 2, 3, 90}, {255, 255, 255, 255}},
      {"transparent pixels do not tint the colour; alpha is the area mean, half to even",
       withPixels(Picture(2, 1, kClear), {{0, 255, 0, 0}, {255, 0, 0, 255}}), 1, 1, {255, 0, 0, 128}, {255}},  // pure red weighs 765: dark
      {"grey 77 is dark ink", Picture(2, 2, {77, 77, 77, 255}), 1, 1, {77, 77, 77, 255}, {255}},
      {"grey 78 is not", Picture(2, 2, {78, 78, 78, 255}), 1, 1, {78, 78, 78, 255}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = tovel::areaGrid(c.pic.data, c.pic.width, c.pic.height, c.w, c.h, true);
    EXPECT_EQ(r.means, c.means);
    EXPECT_EQ(r.coverage, c.coverage);
  }
}

TEST(AreaGrid, CoverageOnlyWhenAsked) {
  Picture p(4, 4, kInk);
  EXPECT_TRUE(tovel::areaGrid(p.data, 4, 4, 2, 2, false).coverage.empty());
  EXPECT_EQ(tovel::areaGrid(p.data, 4, 4, 2, 2, true).coverage, (Bytes{255, 255, 255, 255}));
}

TEST(AreaGrid, OnePixelLineAcrossFourPixelCell) {
  Picture p(4, 4, kPaper);
  for (int y = 0; y < 4; ++y) p.set(1, y, kInk);
  auto r = tovel::areaGrid(p.data, 4, 4, 1, 1, true);
  EXPECT_EQ(r.coverage, Bytes{64});  // 255 / 4 rounded
  // Four of the sixteen pixels are ink, so the mean is 255 * 12 / 16 = 191.25.
  EXPECT_EQ(r.means, (Bytes{191, 191, 191, 255}));
}

TEST(AreaGrid, FractionalBoxesShareBorderPixels) {
  // 3 pixels into 2 cells: the middle pixel is split half and half.
  auto p = withPixels(Picture(3, 1, kClear), {{0, 0, 0, 255}, {100, 100, 100, 255}, {200, 200, 200, 255}});
  auto r = tovel::areaGrid(p.data, 3, 1, 2, 1, false);
  // (0*1 + 100*0.5) / 1.5 = 33.33; (100*0.5 + 200) / 1.5 = 166.67
  EXPECT_EQ(r.means, (Bytes{33, 33, 33, 255, 167, 167, 167, 255}));
}

// The sums written out literally, cell by cell: the fast path must match it byte for byte.
tovel::AreaResult referenceArea(const Bytes& data, int width, int height, int w, int h) {
  // Cells with no alpha weight are skipped below and keep these zeros.
  tovel::AreaResult res{Bytes(size_t(w) * h * 4, 0), Bytes(size_t(w) * h, 0)};
  // Source pixels per cell; below 1 when the grid is finer than the picture.
  double dx = double(width) / w, dy = double(height) / h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The cap keeps a product rounded slightly above the width from adding a column outside the
      // picture.
      double left = x * dx, right = std::min(double(width), (x + 1) * dx);
      double top = y * dy, bottom = std::min(double(height), (y + 1) * dy);
      double r = 0, g = 0, b = 0, total = 0, dark = 0;
      for (int j = int(std::floor(top)); j < bottom; ++j) {
        double sy = std::min(j + 1.0, bottom) - std::max(double(j), top);
        for (int i = int(std::floor(left)); i < right; ++i) {
          // The part of pixel i that lies inside the box. With 3 pixels for 2 cells, the first box
          // ends at 1.5, so pixel 0 counts 1 and pixel 1 counts 0.5.
          double sx = std::min(i + 1.0, right) - std::max(double(i), left);
          const uint8_t* px = &data[(size_t(j) * width + i) * 4];
          // The fast path is compared byte for byte, and regrouping these floating-point products
          // could change a last bit and with it a rounded byte.
          double a = px[3] * sy * sx;
          r += a * px[0];
          g += a * px[1];
          b += a * px[2];
          total += a;
          if (3 * px[0] + 6 * px[1] + px[2] < 780) dark += a;
        }
      }
      if (total > 0) {
        size_t i = size_t(y) * w + x;
        // Coverage rounds halves up, whereas the means below use nearbyint, which by default
        // rounds halves to even: 126.5 becomes 126.
        res.coverage[i] = uint8_t(std::floor(255 * dark / total + 0.5));
        // Colour is divided by the alpha weight, so transparent pixels don't darken it; alpha is
        // divided by the whole box area, so they do lower it.
        double v[4] = {r / total, g / total, b / total, total / (dx * dy)};
        for (int c = 0; c < 4; ++c) res.means[i * 4 + c] = uint8_t(std::nearbyint(std::clamp(v[c], 0.0, 255.0)));
      }
    }
  return res;
}

TEST(AreaGrid, MatchesTheLiteralSumsOnNoise) {
  struct Size {
    int width, height, w, h;
  };
  // The sizes include shrinking by uneven factors, enlarging (50 x 40 to 120 x 90) and pictures
  // only a few pixels high or wide.
  const std::vector<Size> sizes = {{97, 61, 13, 17}, {640, 480, 500, 333}, {50, 40, 120, 90}, {1000, 3, 7, 2},
                                   {5, 700, 3, 500}, {2048, 1536, 500, 375}};
  uint32_t seed = 7;
  for (const auto& z : sizes) {
    SCOPED_TRACE(testing::Message() << z.width << "x" << z.height << " to " << z.w << "x" << z.h);
    Bytes data(size_t(z.width) * z.height * 4);
    for (size_t i = 0; i < data.size(); ++i) {
      // Unsigned overflow wraps by definition, so the noise is the same on every platform. The
      // byte is taken from the top because the low bits of such a generator repeat quickly.
      seed = seed * 1664525u + 1013904223u;
      data[i] = uint8_t(seed >> 24);
      if (i % 4 == 3 && (seed >> 20) % 3 == 0) data[i] = (seed >> 12) % 2 ? 255 : 0;  // many clear and opaque pixels
    }
    auto fast = tovel::areaGrid(data, z.width, z.height, z.w, z.h, true);
    auto ref = referenceArea(data, z.width, z.height, z.w, z.h);
    EXPECT_EQ(fast.means, ref.means);
    EXPECT_EQ(fast.coverage, ref.coverage);
  }
}

TEST(AreaGrid, RefusesInconsistentSizes) {
  Bytes four(16, 0);
  // Sixteen bytes are exactly 2 x 2 pixels, so only the grid width of 0 is wrong here.
  EXPECT_THROW(tovel::areaGrid(four, 2, 2, 0, 1, false), std::invalid_argument);
  EXPECT_THROW(tovel::areaGrid(four, 3, 2, 1, 1, false), std::invalid_argument);
  // The product of two negative sizes matches the 16 bytes, so comparing lengths alone would let
  // this through.
  EXPECT_THROW(tovel::areaGrid(four, -2, -2, 1, 1, false), std::invalid_argument);
  // These sizes need 2^34 bytes, more than 32-bit arithmetic can hold.
  EXPECT_THROW(tovel::areaGrid(four, 65536, 65536, 1, 1, false), std::invalid_argument);
}

// Paper cells of 4 x 4 pixels with one-pixel ink lines drawn into them, sampled and stroked.
struct StrokeRun {
  Bytes out, strokes;
  int w, h;
};

// Ink columns count pixels, but firstRow and lastRow count cells, both included. Column 17
// therefore lies in cell column 17 / 4 = 4.
StrokeRun sampleLines(int w, int h, const std::vector<int>& inkColumns, int firstRow, int lastRow) {
  Picture p(w * 4, h * 4, kPaper);
  for (int col : inkColumns)
    for (int y = firstRow * 4; y < (lastRow + 1) * 4; ++y) p.set(col, y, kInk);
  auto r = tovel::areaGrid(p.data, p.width, p.height, w, h, true);
  // strokes goes in as coverage and comes back as marks. out starts as a copy of the means, while
  // r.means stays the unchanged input.
  StrokeRun s{r.means, r.coverage, w, h};
  tovel::sampleStrokes(s.out, r.means, s.strokes, w, h);
  return s;
}

// Indices are y * w + x in rising order, so they compare directly with a written list.
std::vector<int> strokeCells(const StrokeRun& s) {
  std::vector<int> cells;
  for (int i = 0; i < s.w * s.h; ++i)
    if (s.strokes[i]) cells.push_back(i);
  return cells;
}

TEST(SampleStrokes, PathLengthAndBorder) {
  struct Case {
    const char* name;
    int w, h, inkColumn, firstRow, lastRow;
    std::vector<int> cells;
  };
  const int W = 9;
  // The two outermost rows and columns hold no candidates. A line down 9 rows thus keeps rows 2 to
  // 6, five cells and just enough, while 8 rows leave only four.
  const std::vector<Case> cases = {
      {"five candidate cells make a stroke", W, 9, 17, 0, 8, {2 * W + 4, 3 * W + 4, 4 * W + 4, 5 * W + 4, 6 * W + 4}},
      {"four candidate cells are ignored", W, 8, 17, 0, 7, {}},
      {"a line one cell from the border is never sampled", W, 12, 5, 0, 11, {}},
      {"a line two cells from the border is", W, 9, 9, 0, 8, {2 * W + 2, 3 * W + 2, 4 * W + 2, 5 * W + 2, 6 * W + 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = sampleLines(c.w, c.h, {c.inkColumn}, c.firstRow, c.lastRow);
    EXPECT_EQ(strokeCells(s), c.cells);
  }
}

TEST(SampleStrokes, DarkensStrokeCellsOnly) {
  auto s = sampleLines(9, 9, {17}, 0, 8);
  // These are cells (4, 4), (5, 4) and (4, 1) as column and row.
  const int stroke = 4 * 9 + 4, beside = 4 * 9 + 5, lineOutside = 1 * 9 + 4;
  // 0.40 x 191 = 76.4
  EXPECT_EQ(Bytes(s.out.begin() + 4 * stroke, s.out.begin() + 4 * stroke + 4), (Bytes{76, 76, 76, 255}));
  EXPECT_EQ(s.out[4 * beside], 255);
  EXPECT_EQ(s.out[4 * lineOutside], 191);  // on the line, but too near the border to be a candidate
}

TEST(SampleStrokes, EqualNeighbouringPeaksKeepTheLeftOne) {
  // A two-pixel line straddling cells 3 and 4: both hold coverage 64.
  auto s = sampleLines(9, 9, {15, 16}, 0, 8);
  auto cells = strokeCells(s);
  // One mark for each of rows 2 to 6; marking both columns would give ten.
  ASSERT_EQ(cells.size(), 5u);
  for (int i : cells) EXPECT_EQ(i % 9, 3);
}

TEST(SampleStrokes, HorizontalLine) {
  Picture p(36, 36, kPaper);
  for (int x = 0; x < 36; ++x) p.set(x, 17, kInk);
  auto r = tovel::areaGrid(p.data, 36, 36, 9, 9, true);
  Bytes out = r.means, strokes = r.coverage;
  tovel::sampleStrokes(out, r.means, strokes, 9, 9);
  int count = 0;
  for (int i = 0; i < 81; ++i)
    if (strokes[i]) {
      ++count;
      EXPECT_EQ(i / 9, 4);
    }
  // Pixel row 17 lies in cell row 4, where columns 2 to 6 are candidates, matching the vertical
  // case.
  EXPECT_EQ(count, 5);
}

TEST(SampleStrokes, FlatDarkRegionIsNoStroke) {
  // The twelve ink columns fill cell columns 4 to 6 completely, a band three cells wide instead of
  // a thin line.
  auto s = sampleLines(12, 12, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}, 0, 11);
  EXPECT_TRUE(strokeCells(s).empty());
}

TEST(SampleStrokes, RefusesMismatchedSizes) {
  // Four cells need 16 bytes of colour and 4 of strokes, so 3 is one short.
  Bytes out(16), means(16), strokes(3);
  EXPECT_THROW(tovel::sampleStrokes(out, means, strokes, 2, 2), std::invalid_argument);
  strokes.resize(4);
  EXPECT_THROW(tovel::sampleStrokes(out, means, strokes, 0, 2), std::invalid_argument);
  // A grid too small to hold any candidate is still valid input.
  EXPECT_NO_THROW(tovel::sampleStrokes(out, means, strokes, 2, 2));
}

}  // namespace
