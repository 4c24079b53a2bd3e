// The ink-drawing paths: a pen drawing on paper, and a dense monochrome ink illustration.
#include <gtest/gtest.h>

#include <set>

#include "line_art_fixture.hpp"
#include "passes.hpp"

namespace tovel {
namespace {

using testing::LineArt;
using testing::Rgb;

Rgb grey(int v) { return {v, v, v}; }

// A drawing of `size` x `size` cells on white paper, every cell filled with swatch 0; `greys` sets
// single cells of the source, `strokes` marks cells on the thin-stroke map.
struct Drawing {
  int size;
  std::map<std::pair<int, int>, int> greys;
  std::vector<std::pair<int, int>> strokes;
  std::vector<std::pair<int, int>> empty;

  void line(int x, int y0, int y1, int v, bool stroke) {
    for (int y = y0; y <= y1; ++y) {
      greys[{x, y}] = v;
      if (stroke) strokes.push_back({x, y});
    }
  }
  std::unique_ptr<LineArt> build(const std::vector<Rgb>& palette) const {
    std::vector<std::string> rows(size, std::string(size, 'a'));
    for (auto [x, y] : empty) rows[y][x] = '.';
    auto f = std::make_unique<LineArt>(palette, rows);
    for (int i = 0; i < f->run.n; ++i) f->setSource(i, grey(255));
    for (auto [xy, v] : greys)  // cells beyond a shrunk drawing are left out
      if (xy.first < size && xy.second < size) f->setSource(xy.second * size + xy.first, grey(v));
    if (!strokes.empty()) {
      f->req.strokes.assign(f->run.n, 0);
      for (auto [x, y] : strokes) f->req.strokes[y * size + x] = 1;
    }
    return f;
  }
};

// Palette: 0 white, 1 grey 100, 2 black, 3 grey 140, 4 grey 159, 5 red.
const std::vector<Rgb> kGreys{grey(255), grey(100), grey(0), grey(140), grey(159), {200, 30, 30}};
const std::vector<int> kAllGreys{0, 1, 2, 3, 4};

Drawing penLine() {
  Drawing d{20, {}, {}, {}};
  d.line(5, 2, 11, 100, true);
  return d;
}

TEST(PaperInk, PenLineOnPaperBecomesPenAndPaper) {
  auto f = penLine().build(kGreys);
  ASSERT_TRUE(paperInk(f->grid, f->run, kAllGreys));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(f->at(x, y), (x == 5 && y >= 2 && y <= 11) ? 1 : 0) << x << "," << y;
}

TEST(PaperInk, Declines) {
  struct Case {
    const char* name;
    Drawing drawing;
    std::vector<int> allow;
  };
  Drawing withEmpty = penLine();
  withEmpty.empty.push_back({0, 0});
  Drawing tinted = penLine();
  tinted.greys[{15, 15}] = -1;  // painted red below
  Drawing noStrokes = penLine();
  noStrokes.strokes.clear();
  Drawing fourStrokes = penLine();
  fourStrokes.strokes.resize(4);
  Drawing solid = penLine();
  solid.line(15, 0, 6, 20, false);  // 7 solid cells: more than 1.5% of 400
  const std::vector<Case> cases = {
      {"an empty cell", withEmpty, kAllGreys},
      {"a tinted source cell", tinted, kAllGreys},
      {"no stroke map", noStrokes, kAllGreys},
      {"fewer than five stroke cells", fourStrokes, kAllGreys},
      {"too much solid ink", solid, kAllGreys},
      {"no grey pen in allow", penLine(), {0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = c.drawing.build(kGreys);
    if (c.drawing.greys.count({15, 15})) f->setSource(15 * 20 + 15, {120, 108, 110});  // spread 12
    const Grid before = f->grid;
    EXPECT_FALSE(paperInk(f->grid, f->run, c.allow));
    EXPECT_EQ(f->grid, before);
  }
}

TEST(PaperInk, PenToneIsTheUpperMedianCappedAt159) {
  struct Case {
    const char* name;
    std::vector<int> greys;
    int pen;
  };
  const std::vector<Case> cases = {
      {"upper median of 120 120 130 140 150 150", {120, 120, 130, 140, 150, 150}, 3},
      {"all 200 aim at 159", {200, 200, 200, 200, 200, 200}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d{20, {}, {}, {}};
    for (int k = 0; k < 6; ++k) {
      d.greys[{5, 2 + k}] = c.greys[k];
      d.strokes.push_back({5, 2 + k});
    }
    auto f = d.build(kGreys);
    ASSERT_TRUE(paperInk(f->grid, f->run, kAllGreys));
    EXPECT_EQ(f->at(5, 4), c.pen);
    std::set<int> used(f->grid.begin(), f->grid.end());
    EXPECT_EQ(used, (std::set<int>{0, c.pen}));
  }
}

TEST(PaperInk, SmallInkGroups) {
  struct Case {
    const char* name;
    std::map<std::pair<int, int>, int> extra;
    std::vector<std::pair<int, int>> inkAfter, paperAfter;
  };
  const std::vector<Case> cases = {
      {"an isolated light speck vanishes", {{{15, 15}, 160}}, {}, {{15, 15}}},
      {"a dark speck stays", {{{15, 15}, 140}}, {{15, 15}}, {}},
      {"a light dash of three vanishes", {{{14, 15}, 160}, {{15, 15}, 160}, {{16, 15}, 160}}, {},
       {{14, 15}, {15, 15}, {16, 15}}},
      {"a light dash of four stays", {{{13, 15}, 160}, {{14, 15}, 160}, {{15, 15}, 160}, {{16, 15}, 160}},
       {{13, 15}, {14, 15}, {15, 15}, {16, 15}}, {}},
      // The speck sits diagonally below the line's end; the darker of the two elbows joins them.
      {"the darkest elbow joins a speck to the line", {{{6, 12}, 160}, {{5, 12}, 240}, {{6, 11}, 230}},
       {{6, 12}, {6, 11}}, {{5, 12}}},
      {"an elbow of grey 249 is never taken", {{{6, 12}, 160}, {{5, 12}, 249}, {{6, 11}, 249}}, {{6, 12}},
       {{5, 12}, {6, 11}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d = penLine();
    for (auto [xy, v] : c.extra) d.greys[xy] = v;
    auto f = d.build(kGreys);
    ASSERT_TRUE(paperInk(f->grid, f->run, kAllGreys));
    for (auto [x, y] : c.inkAfter) EXPECT_EQ(f->at(x, y), 1) << x << "," << y;
    for (auto [x, y] : c.paperAfter) EXPECT_EQ(f->at(x, y), 0) << x << "," << y;
  }
}

TEST(PaperInk, FaintRunOfTenIsRescued) {
  for (int length : {9, 10}) {
    SCOPED_TRACE(length);
    Drawing d{20, {}, {}, {}};
    d.line(5, 2, 6, 100, true);
    d.line(12, 3, 3 + length - 1, 247, false);
    auto f = d.build(kGreys);
    ASSERT_TRUE(paperInk(f->grid, f->run, kAllGreys));
    EXPECT_EQ(f->at(12, 5), length == 10 ? 4 : 0);  // the faint line pulls the pen tone up to 159
  }
}

// A dense ink drawing, 16 x 16: black one-cell lines every fourth column on white paper, and a
// block of mid grey.
Drawing hatching(int middleCells) {
  Drawing d{16, {}, {}, {}};
  for (int x = 1; x < 16; x += 4) d.line(x, 0, 15, 0, false);
  for (int k = 0; k < middleCells; ++k) d.greys[{2 + k % 2, 2 + k / 2}] = 128;
  return d;
}

// Palette: 0 white, 1 black, 2 mid grey, 3 light grey 200, 4 red.
const std::vector<Rgb> kDense{grey(255), grey(0), grey(128), grey(200), {200, 30, 30}};

std::set<int> colours(const Grid& g) {
  std::set<int> s(g.begin(), g.end());
  return s;
}

TEST(DenseInk, Declines) {
  struct Case {
    const char* name;
    Drawing drawing;
    std::vector<int> allow;
    int limit;
  };
  Drawing small = hatching(0);
  small.size = 11;
  const std::vector<Case> cases = {
      {"a cap of one colour", hatching(0), {0, 1, 2}, 1},
      {"fewer than two allowed", hatching(0), {1}, 0},
      {"fewer than 144 cells", small, {0, 1, 2}, 0},
      {"no dark neutral", hatching(0), {0, 2, 3, 4}, 0},
      {"no light neutral", hatching(0), {1, 2, 3, 4}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = c.drawing.build(kDense);
    f->req.maxColors = c.limit;
    const Grid before = f->grid;
    EXPECT_FALSE(denseInk(f->grid, f->run, c.allow));
    EXPECT_EQ(f->grid, before);
  }
}

TEST(DenseInk, DeclinesWithMoreThan48Neutrals) {
  std::vector<Rgb> palette;
  std::vector<int> allow;
  for (int v = 0; v < 49; ++v) {
    palette.push_back(grey(v * 5));
    allow.push_back(v);
  }
  auto f = hatching(0).build(palette);
  EXPECT_FALSE(denseInk(f->grid, f->run, allow));
  allow.pop_back();
  EXPECT_TRUE(denseInk(f->grid, f->run, allow));
}

TEST(DenseInk, DeclinesOnAFlatPicture) {
  Drawing flat{16, {}, {}, {}};
  auto f = flat.build(kDense);
  EXPECT_FALSE(denseInk(f->grid, f->run, {0, 1, 2}));  // no edges
}

TEST(DenseInk, MiddleGreyOnlyWhenItPays) {
  struct Case {
    const char* name;
    int middleCells, limit;
    std::set<int> expect;
  };
  // Each middle cell saves 127 x 3 / 3 over the pair; the middle costs 2 x 256.
  const std::vector<Case> cases = {
      {"a block of 6 grey cells earns a middle grey", 6, 0, {0, 1, 2}},
      {"4 grey cells do not", 4, 0, {0, 1}},
      {"a cap of two keeps the pair", 6, 2, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = hatching(c.middleCells).build(kDense);
    f->req.maxColors = c.limit;
    ASSERT_TRUE(denseInk(f->grid, f->run, {0, 1, 2, 3, 4}));
    EXPECT_EQ(colours(f->grid), c.expect);
    EXPECT_EQ(f->at(1, 8), 1);  // the lines stay black
    EXPECT_EQ(f->at(0, 8), 0);
  }
}

TEST(DenseInk, NeverFillsAnEmptyCell) {
  Drawing d = hatching(0);
  d.empty = {{0, 0}, {8, 8}, {15, 15}};
  auto f = d.build(kDense);
  ASSERT_TRUE(denseInk(f->grid, f->run, {0, 1, 2}));
  EXPECT_EQ(f->at(0, 0), -1);
  EXPECT_EQ(f->at(8, 8), -1);
  EXPECT_EQ(f->at(15, 15), -1);
  EXPECT_EQ(colours(f->grid), (std::set<int>{-1, 0, 1}));
}

TEST(DenseInk, EqualCostsGoToTheDarkerTone) {
  // Tones 60 and 240 and a block of light 150: both cost 90 in every block cell. The darker wins the
  // first assignment, and the sweeps keep the block whole.
  Drawing d = hatching(0);
  for (int y = 6; y <= 8; ++y)
    for (int x = 2; x <= 3; ++x) d.greys[{x, y}] = 150;
  auto f = d.build({grey(240), grey(60)});
  ASSERT_TRUE(denseInk(f->grid, f->run, {0, 1}));
  for (int y = 6; y <= 8; ++y)
    for (int x = 2; x <= 3; ++x) EXPECT_EQ(f->at(x, y), 1) << x << "," << y;
}

TEST(DenseInk, ProtectKeepsANarrowContourDark) {
  // A one-cell line of light 90 between paper: nearer the middle grey by light alone, but its
  // ridge (165) pulls the aim down to 48 with protect on.
  for (bool protect : {false, true}) {
    SCOPED_TRACE(protect);
    Drawing d = hatching(6);
    d.line(3, 10, 15, 90, false);
    auto f = d.build(kDense);
    f->req.protect = protect;
    ASSERT_TRUE(denseInk(f->grid, f->run, {0, 1, 2}));
    EXPECT_EQ(f->at(3, 12), protect ? 1 : 2);
  }
}

TEST(DenseInk, LoneCellIsAbsorbedWhenTheExtraCostIsBelow102) {
  // A single cell in paper, far from any line; the sweeps keep it mid grey (tone 128), consolidation
  // vetoes white (over 190 worse). The repair's extra cost for white is (255 - v) - (v - 128).
  struct Case {
    int light, expect;
  };
  for (auto c : std::vector<Case>{{140, 2}, {141, 0}}) {  // extra cost 103, then 101
    SCOPED_TRACE(c.light);
    Drawing d = hatching(6);
    d.greys[{3, 12}] = c.light;
    auto f = d.build(kDense);
    ASSERT_TRUE(denseInk(f->grid, f->run, {0, 1, 2}));
    EXPECT_EQ(f->at(3, 12), c.expect);
    EXPECT_EQ(f->at(2, 2), 2);
  }
}

TEST(DenseInk, SweepAddsTheSummedNeighbourChargesToTheCost) {
  // A black line across row 8 with a cell of light 150 at (8, 8): tones 60 and 240 cost it 90 each.
  // Its dark neighbours left and right (115, 130) and its light ones up and down (170, 185) differ from
  // it by 35, 20 and by 20, 35, so each colour is charged the same two amounts in another order. Summed
  // first, the loads are equal and the darker tone keeps the cell; added one at a time to the cost they
  // differ in the last bit.
  Drawing d{16, {}, {}, {}};
  for (int x = 0; x < 16; ++x) d.greys[{x, 8}] = 0;
  d.greys[{7, 8}] = 115;
  d.greys[{8, 8}] = 150;
  d.greys[{9, 8}] = 130;
  d.greys[{8, 7}] = 170;
  d.greys[{8, 9}] = 185;
  auto f = d.build({grey(240), grey(60)});
  ASSERT_TRUE(denseInk(f->grid, f->run, {0, 1}));
  const std::vector<std::pair<std::pair<int, int>, int>> expect = {
      {{8, 8}, 1}, {{7, 8}, 1}, {{9, 8}, 1}, {{8, 7}, 0}, {{8, 9}, 0}, {{0, 8}, 1}, {{0, 0}, 0}};
  for (auto [xy, colour] : expect) EXPECT_EQ(f->at(xy.first, xy.second), colour) << xy.first << "," << xy.second;
}

TEST(DenseInk, MiddleGreyChargeIsAddedToTheSummedErrors) {
  // Two pictures whose middle grey saves exactly its charge of 2 x 256 over the pair. The errors of
  // the levels are summed first and the charge added after: in the first picture the sums tie and the
  // pair, found first, wins; in the second the sum with the middle comes out lower in the last bit.
  // Adding the errors one at a time to the charge turns both round.
  struct Rect {
    int x0, y0, x1, y1, grey;
  };
  struct Case {
    const char* name;
    std::vector<Rgb> palette;  // dark, middle, light
    std::vector<Rect> rects;
    std::set<int> expect;
  };
  const std::vector<Case> cases = {
      {"a tie keeps the pair",
       {{6, 11, 11}, {126, 134, 138}, {249, 245, 250}},
       {{1, 0, 1, 15, 0}, {5, 0, 5, 13, 0}, {8, 1, 11, 6, 75}, {8, 10, 12, 10, 60}, {14, 12, 15, 13, 111}},
       {0, 2}},
      {"a lower sum in the last bit takes the middle",
       {{12, 2, 10}, {161, 172, 172}, {250, 254, 245}},
       {{1, 0, 1, 15, 0}, {5, 0, 5, 15, 0}, {9, 0, 9, 8, 0}, {11, 2, 12, 5, 177}},
       {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d{16, {}, {}, {}};
    for (const Rect& r : c.rects)
      for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) d.greys[{x, y}] = r.grey;
    auto f = d.build(c.palette);
    ASSERT_TRUE(denseInk(f->grid, f->run, {0, 1, 2}));
    EXPECT_EQ(colours(f->grid), c.expect);
  }
}

// Through convert: the request the page builds for the cartoon look at level "easy".
Request easyRequest(const std::vector<std::string>& hexes, int w, int h) {
  Request r;
  r.method = "cartoon";
  r.difficulty = "easy";
  r.protect = true;
  r.w = w;
  r.h = h;
  for (size_t k = 0; k < hexes.size(); ++k) {
    r.palette.push_back({"C" + std::to_string(k), hexes[k]});
    r.allow.push_back(static_cast<int>(k));
  }
  return r;
}

TEST(InkThroughConvert, OnePixelPenLineAcrossFourPixelCells) {
  // A 1-pixel pen line down a 20 x 20 cell drawing, 4 x 4 pixels per cell, sampled as the page does.
  const int w = 20, h = 20, W = 4 * w, H = 4 * h;
  std::vector<uint8_t> picture(size_t(W) * H * 4, 255);
  for (int y = 0; y < H; ++y)
    for (int c = 0; c < 3; ++c) picture[(size_t(y) * W + 21) * 4 + c] = 0;  // pixel column 21: cell column 5
  AreaResult area = areaGrid(picture, W, H, w, h, true);
  Request r = easyRequest({"#FFFFFF", "#646464", "#000000", "#C81E1E"}, w, h);
  r.data = area.means;
  r.strokes = area.coverage;
  sampleStrokes(r.data, area.means, r.strokes, w, h);
  r.coverage = area.means;
  const auto cells = convert(r);
  EXPECT_EQ(colours(cells), (std::set<int>{0, 1}));  // pen grey 100 and paper
  for (int y = 0; y < h; ++y) EXPECT_EQ(cells[y * w + 5], 1) << y;
  EXPECT_EQ(cells[5 * w + 4], 0);
}

TEST(InkThroughConvert, MonoPictureAndItsNeutrals) {
  // Black hatching on white. Fitting alone (the middle level) draws the lines in the nearest
  // swatch; at level "easy" the dense-ink path repaints the picture in neutrals.
  struct Case {
    const char* name;
    std::vector<std::string> palette;
    std::set<int> easy;
  };
  const std::vector<Case> cases = {
      {"with dark and light neutrals allow narrows to them", {"#FFFFFF", "#000000", "#14143C"}, {0, 1}},
      {"without a dark neutral allow stays whole, yet dense ink still applies", {"#FFFFFF", "#555555", "#14143C"},
       {0, 1}},
  };
  Drawing d = hatching(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request r = easyRequest(c.palette, 16, 16);
    auto f = d.build({grey(255)});
    r.data = f->req.data;
    EXPECT_EQ(colours(convert(r)), c.easy);
    if (c.palette[1] != "#000000") {
      r.difficulty = "";
      EXPECT_TRUE(colours(convert(r)).count(2)) << "the middle level fits the lines to the dark blue";
    }
  }
}

}  // namespace
}  // namespace tovel
