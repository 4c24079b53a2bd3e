// Line-art finishing: transition swatches, edge smoothing, weak strokes, stroke paths, revert.
#include <gtest/gtest.h>

#include "line_art_fixture.hpp"
#include "passes.hpp"

namespace tovel {
namespace {

using testing::LineArt;
using testing::Rgb;

const Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};
Rgb grey(int v) { return {v, v, v}; }

// 20 x 20: white on the left, black on the right, `bandWidth` columns of a grey band between.
struct BandCase {
  const char* name;
  int bandWidth;
  int bandSource;  // the source grey under the band
  bool dropped;
};

class TransitionBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(TransitionBand, Stage1) {
  const BandCase& c = GetParam();
  std::vector<std::string> rows(20, std::string(9, 'a') + std::string(c.bandWidth, 'c') +
                                        std::string(11 - c.bandWidth, 'b'));
  LineArt f({kWhite, kBlack, grey(80)}, rows);
  for (int i = 0; i < f.run.n; ++i)
    if (f.grid[i] == 2) f.setSource(i, grey(c.bandSource));
  finishAnime(f.grid, f.run);
  for (int y = 0; y < 20; ++y)
    for (int x = 9; x < 9 + c.bandWidth; ++x) EXPECT_EQ(f.at(x, y), c.dropped ? 1 : 2) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    FinishAnime, TransitionBand,
    ::testing::Values(BandCase{"BlendBandGoesToTheNearerFill", 1, 40, true},
                      // The band's own source matches it: every cell is an accent.
                      BandCase{"AccentWithItsOwnSourceStays", 1, 80, false},
                      // 40 of 400 cells is over 6 %.
                      BandCase{"WideBandStays", 2, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FinishAnime, ColourThatReceivedCellsIsNotDropped) {
  // Two thin bands, d (1 cell wide, 10 cells) next to c (20 cells): d goes to c first, so c,
  // although it too is a blend, stays reserved.
  std::vector<std::string> rows(20, std::string(9, 'a') + "c" + std::string(10, 'b'));
  for (int y = 0; y < 10; ++y) rows[y][8] = 'd';
  LineArt f({kWhite, kBlack, grey(80), grey(120)}, rows);
  for (int i = 0; i < f.run.n; ++i) {
    if (f.grid[i] == 2) f.setSource(i, grey(40));
    if (f.grid[i] == 3) f.setSource(i, grey(85));
  }
  finishAnime(f.grid, f.run);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(f.at(9, y), 2) << y;
  for (int y = 0; y < 10; ++y) EXPECT_EQ(f.at(8, y), 2) << y;
}

TEST(FinishAnime, EdgeCellSmoothedIntoTheFillItMatches) {
  for (bool protect : {false, true}) {
    LineArt f({kWhite, kBlack}, {"aaaaa", "aaaaa", "aaabb", "abbbb", "bbbbb"});
    f.setSource(2 * 5 + 2, kBlack);
    f.req.protect = protect;
    finishAnime(f.grid, f.run);
    EXPECT_EQ(f.grid, f.expect({"aaaaa", "aaaaa", "aabbb", "abbbb", "bbbbb"})) << protect;
  }
}

TEST(FinishAnime, OuterCellsAreNeverSmoothed) {
  LineArt f({kWhite, kBlack}, {"aab", "abb", "bbb"});
  f.setSource(1, kBlack);  // (1,0) on the top row
  finishAnime(f.grid, f.run);
  EXPECT_EQ(f.grid, f.expect({"aab", "abb", "bbb"}));
}

// 12 x 10 white with a 3 x 3 black block; a vertical dark line of `length` cells in the source at
// column 3 that fitting drew in white. Its middle cells are restored in black; a restored run of
// at most 2 cells goes back.
struct LineCase {
  const char* name;
  int length;
  bool protect;
  int restored;  // how many middle cells end black
};

class FaintLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(FaintLine, RestoreAndRevert) {
  const LineCase& c = GetParam();
  std::vector<std::string> rows(10, std::string(12, 'a'));
  for (int y = 1; y <= 3; ++y) rows[y].replace(8, 3, "bbb");
  LineArt f({kWhite, kBlack}, rows);
  for (int y = 2; y < 2 + c.length; ++y) f.setSource(y * 12 + 3, grey(60));
  f.req.protect = c.protect;
  finishAnime(f.grid, f.run);
  int black = 0;
  for (int y = 0; y < 10; ++y) black += f.at(3, y) == 1;
  EXPECT_EQ(black, c.restored);
  EXPECT_EQ(f.at(3, 2), 0) << "the line's end has a single ridge neighbour";
}

INSTANTIATE_TEST_SUITE_P(FinishAnime, FaintLine,
                         ::testing::Values(LineCase{"FiveCellsKeepsThree", 5, true, 3},
                                           LineCase{"FourCellsRevertsTwo", 4, true, 0},
                                           LineCase{"NothingWithoutProtect", 5, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FinishAnime, StrokePathOfFiveCellsTakesOneSwatch) {
  // A horizontal stroke in two dark swatches; the source is a steady grey 80 along it.
  for (int marked : {5, 4}) {
    LineArt f({kWhite, grey(60), grey(20)}, {"aaaaaaa", "abbcbca", "aaaaaaa"});
    for (int x = 1; x <= 5; ++x) f.setSource(7 + x, grey(80));
    std::string strokes = "0" + std::string(marked, '1') + std::string(6 - marked, '0');
    f.setStrokes({"0000000", strokes, "0000000"});
    f.req.protect = true;
    finishAnime(f.grid, f.run);
    EXPECT_EQ(f.grid, f.expect({"aaaaaaa", marked == 5 ? "abbbbba" : "abbcbca", "aaaaaaa"})) << marked;
  }
}

TEST(FinishAnime, StrokeCellTooLightIsDarkened) {
  // One stroke cell, dark in the source, fitted to white; black exists elsewhere in the grid.
  std::vector<std::string> rows(6, std::string(8, 'a'));
  for (int y = 3; y <= 5; ++y) rows[y].replace(5, 3, "bbb");
  LineArt f({kWhite, kBlack}, rows);
  f.setSource(1 * 8 + 1, grey(50));
  std::vector<std::string> strokes(6, std::string(8, '0'));
  strokes[1][1] = '1';
  f.setStrokes(strokes);
  f.req.protect = true;
  finishAnime(f.grid, f.run);
  EXPECT_EQ(f.at(1, 1), 1);
  // Without the stroke map the lone ridge has no support and stays.
  LineArt g({kWhite, kBlack}, rows);
  g.setSource(1 * 8 + 1, grey(50));
  g.req.protect = true;
  finishAnime(g.grid, g.run);
  EXPECT_EQ(g.at(1, 1), 0);
}

TEST(FinishAnime, EmptyAndTinyGridsAreLeftAlone) {
  LineArt empty({kWhite}, {"...", "...", "..."});
  empty.req.protect = true;
  finishAnime(empty.grid, empty.run);
  EXPECT_EQ(empty.grid, empty.expect({"...", "...", "..."}));
  LineArt one({kWhite, kBlack}, {"a"});
  one.setSource(0, kBlack);
  one.req.protect = true;
  one.setStrokes({"1"});
  finishAnime(one.grid, one.run);
  EXPECT_EQ(one.grid, one.expect({"a"}));
}

// The lightening guard of stage 1 compares a swatch's luma with the cell's light plus 18 in double
// precision: a single-precision sum can land on the other side of a swatch whose luma is within a
// few millionths of it.
struct GuardCase {
  const char* name;
  Rgb cellSource;  // under the small colour's one cell, a ridge between white cells
  Rgb own;         // the small colour's swatch
  Rgb darkFill;    // the larger neighbouring colour
  bool dropped;
};

class LighteningGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(LighteningGuard, ComparesInDoublePrecision) {
  const GuardCase& c = GetParam();
  LineArt f({kWhite, c.darkFill, c.own}, {"bbaaa", "bcaaa", "aaaaa", "aaaaa"});
  f.setSource(6, c.cellSource);
  f.req.protect = true;
  finishAnime(f.grid, f.run);
  EXPECT_EQ(f.at(1, 1), c.dropped ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    FinishAnime, LighteningGuard,
    ::testing::Values(
        // light 14.1000004 (stored), luma 32.1: not above light + 18 = 32.1000004.
        GuardCase{"LumaJustBelowLimitIsACandidate", {0, 1, 135}, {0, 1, 105}, {0, 11, 255}, true},
        // light 2.0999999 (stored), luma 20.1: above light + 18 = 20.0999999.
        GuardCase{"LumaJustAboveLimitIsRefused", {0, 1, 15}, {0, 1, 75}, {0, 1, 195}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// On a board one or two cells wide a stroke path links only cells that touch, by row and column:
// two 3-cell strokes two rows apart stay two short paths and are not unified into grey 50.
struct NarrowCase {
  const char* name;
  std::vector<std::string> rows, strokes;
};

class NarrowStrokePaths : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowStrokePaths, LinkOnlyTouchingCells) {
  const NarrowCase& c = GetParam();
  LineArt f({kWhite, grey(60), grey(50)}, c.rows);
  f.setStrokes(c.strokes);
  for (int i = 0; i < f.run.n; ++i)
    if (f.req.strokes[i]) f.setSource(i, grey(100));
  f.req.protect = true;
  finishAnime(f.grid, f.run);
  EXPECT_EQ(f.grid, f.expect(c.rows));
}

INSTANTIATE_TEST_SUITE_P(
    FinishAnime, NarrowStrokePaths,
    ::testing::Values(NarrowCase{"OneWide",
                                 {"b", "b", "b", "c", "b", "b", "b"},
                                 {"1", "1", "1", "0", "1", "1", "1"}},
                      NarrowCase{"TwoWide",
                                 {"ab", "ab", "ab", "ca", "ba", "ba", "ba"},
                                 {"01", "01", "01", "00", "10", "10", "10"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovel
