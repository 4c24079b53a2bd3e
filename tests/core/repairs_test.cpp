// The line-art repairs: joining ink singletons, settling small islands, trimming rare greys.
#include <gtest/gtest.h>

#include "line_art_fixture.hpp"
#include "passes.hpp"

namespace tovel {
namespace {

using testing::LineArt;
using testing::Rgb;

const Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGrey{128, 128, 128}, kLight{200, 200, 200};
// Source letters: K black, W white, G mid grey, L light grey 200, D grey 150, N dark grey 60.
const std::map<char, Rgb> kSource{{'K', kBlack}, {'W', kWhite},          {'G', kGrey},
                                  {'L', kLight}, {'D', {150, 150, 150}}, {'N', {60, 60, 60}}};

struct RepairCase {
  const char* name;
  std::vector<Rgb> palette;
  std::vector<std::string> grid;
  std::vector<std::string> source;  // letters of kSource repaint those cells, others keep their swatch
  bool protect;
  std::vector<std::string> expect;
};

std::string caseName(const ::testing::TestParamInfo<RepairCase>& info) { return info.param.name; }

Grid runPass(void (*pass)(Grid&, const Run&), const RepairCase& c) {
  LineArt f(c.palette, c.grid);
  if (!c.source.empty()) f.paintSource(c.source, kSource);
  f.req.protect = c.protect;
  pass(f.grid, f.run);
  return f.grid;
}

class JoinInk : public ::testing::TestWithParam<RepairCase> {};
TEST_P(JoinInk, Grid) {
  EXPECT_EQ(runPass(joinInk, GetParam()), testing::parseGrid(GetParam().expect));
}

INSTANTIATE_TEST_SUITE_P(
    Repairs, JoinInk,
    ::testing::Values(
        RepairCase{"LoneCellAmongEmptyCellsStays", {kWhite, kBlack}, {"...", ".b.", "..."}, {"...", ".W.", "..."},
                   false, {"...", ".b.", "..."}},
        RepairCase{"BlendBesideInkTakesTheInk", {kWhite, kBlack}, {"bbb", "bab", "bbb"}, {"...", ".K.", "..."},
                   false, {"bbb", "bbb", "bbb"}},
        RepairCase{"GlintThatMatchesItsSourceStays", {kWhite, kBlack}, {"bbb", "bab", "bbb"}, {}, true,
                   {"bbb", "bab", "bbb"}},
        // The ink continues diagonally; the dark source right of the first cell closes the gap.
        RepairCase{"InkGapIsJoined", {kWhite, kBlack}, {"aaaa", "abaa", "aaba", "aaaa"},
                   {"....", "..K.", "....", "...."}, true, {"aaaa", "abba", "aaba", "aaaa"}},
        RepairCase{"LightGapIsNotJoined", {kWhite, kBlack}, {"aaaa", "abaa", "aaba", "aaaa"}, {}, true,
                   {"aaaa", "abaa", "aaba", "aaaa"}},
        // A grey middle cell of a diagonal line: it matches white a little better.
        RepairCase{"DiagonalLineBreaksWithoutProtect", {kWhite, kBlack}, {"baa", "aba", "aab"},
                   {"...", ".G.", "..."}, false, {"baa", "aaa", "aab"}},
        RepairCase{"DiagonalLineKeptWithProtect", {kWhite, kBlack}, {"baa", "aba", "aab"}, {"...", ".G.", "..."},
                   true, {"baa", "aba", "aab"}},
        // The white cell right of the singleton is the only link of the white cell above it.
        RepairCase{"NeverGrowsIntoAnOnlyLink", {kWhite, kBlack, kLight}, {"ccac", "cbac", "ccbc", "cccc"},
                   {"....", "..K.", "....", "...."}, false, {"ccac", "cbac", "ccbc", "cccc"}},
        // Two singletons side by side: the first, dark in the source, takes the black of its pair.
        RepairCase{"PairOfSingletonsMerges", {kWhite, kBlack, kLight}, {"cccc", "cabc", "cccc"},
                   {"....", ".K..", "...."}, false, {"cccc", "cbbc", "cccc"}}),
    caseName);

class SettleIslands : public ::testing::TestWithParam<RepairCase> {};
TEST_P(SettleIslands, Grid) {
  EXPECT_EQ(runPass(settleIslands, GetParam()), testing::parseGrid(GetParam().expect));
}

INSTANTIATE_TEST_SUITE_P(
    Repairs, SettleIslands,
    ::testing::Values(
        // A two-cell grey blend across a white/black seam: the light cell goes up, the dark one down.
        RepairCase{"SeamBlendIsSplit", {kWhite, kBlack, kGrey}, {"aaa", "aca", "bcb", "bbb"},
                   {"...", ".L.", ".N.", "..."}, true, {"aaa", "aaa", "bbb", "bbb"}},
        RepairCase{"FaintSpeckIsAbsorbed", {kWhite, kBlack, {240, 240, 240}}, {"aaa", "aca", "aaa"}, {}, false,
                   {"aaa", "aaa", "aaa"}},
        RepairCase{"DistantPupilAbsorbedWithoutProtect", {kWhite, {60, 60, 60}}, {"aaa", "aba", "aaa"},
                   {"...", ".D.", "..."}, false, {"aaa", "aaa", "aaa"}},
        RepairCase{"PupilKeptWithProtect", {kWhite, {60, 60, 60}}, {"aaa", "aba", "aaa"}, {"...", ".D.", "..."},
                   true, {"aaa", "aba", "aaa"}},
        // Two small regions side by side never absorb each other.
        RepairCase{"NoEstablishedFillNoChange", {kWhite, {240, 240, 240}}, {"ab"}, {"W."}, false, {"ab"}},
        RepairCase{"NeverAcrossEmptyCells", {kWhite, {240, 240, 240}}, {"aaa", "a.a", ".b.", "a.a"}, {}, false,
                   {"aaa", "a.a", ".b.", "a.a"}},
        // The same blend, but grey continues diagonally up-right: no snap, and the protect guard
        // allows only a fill within a gap of 48, while white and black are farther.
        RepairCase{"DiagonalContinuationBlocksSnap", {kWhite, kBlack, kGrey}, {"aacaa", "acaaa", "bcbbb", "bbbbb"},
                   {".....", ".L...", ".N...", "....."}, true, {"aacaa", "acaaa", "bcbbb", "bbbbb"}},
        RepairCase{"SnapWithoutTheDiagonal", {kWhite, kBlack, kGrey}, {"aaaaa", "acaaa", "bcbbb", "bbbbb"},
                   {".....", ".L...", ".N...", "....."}, true, {"aaaaa", "aaaaa", "bbbbb", "bbbbb"}}),
    caseName);

struct TrimCase {
  const char* name;
  Rgb fill, shade;
  int fillCells;   // a fill of this many cells in a row, then the shade's cells below the fill's start
  int shadeCells;
  Rgb shadeSource;
  bool merged;
};

class TrimNeutralShades : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimNeutralShades, RareGreyFoldsIntoFrequentGrey) {
  const TrimCase& c = GetParam();
  std::string top(c.fillCells, 'a');
  std::string bottom = std::string(c.shadeCells, 'b') + std::string(c.fillCells - c.shadeCells, '.');
  LineArt f({c.fill, c.shade}, {top, bottom});
  for (int i = 0; i < c.shadeCells; ++i) f.setSource(c.fillCells + i, c.shadeSource);
  trimNeutralShades(f.grid, f.run);
  const int expect = c.merged ? 0 : 1;
  for (int i = 0; i < c.shadeCells; ++i) EXPECT_EQ(f.grid[c.fillCells + i], expect) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Repairs, TrimNeutralShades,
    ::testing::Values(TrimCase{"CloseGreyMerges", {200, 200, 200}, {190, 190, 190}, 12, 2, {195, 195, 195}, true},
                      TrimCase{"NeverIntoAColourfulFill", {200, 180, 178}, {190, 190, 190}, 12, 2,
                               {195, 195, 195}, false},
                      TrimCase{"NeverIntoAFillOfFiveCells", {200, 200, 200}, {190, 190, 190}, 5, 1,
                               {195, 195, 195}, false},
                      TrimCase{"NeverAcrossAGapOver48", {200, 200, 200}, {150, 150, 150}, 12, 2,
                               {175, 175, 175}, false},
                      // The source says the shade is right: merging would cost too much.
                      TrimCase{"ShadeThatMatchesItsSourceStays", {200, 200, 200}, {160, 160, 160}, 12, 2,
                               {150, 150, 150}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrimNeutralShades, ColourThatTookInAShadeIsNotMergedItself) {
  // 20 x 20: 6 cells of grey b (a candidate: at most 2 % of 400 = 8), one cell of c inside b;
  // c folds into b first, so b, now 7 cells, no longer matches its list and stays.
  LineArt f({{200, 200, 200}, {190, 190, 190}, {185, 185, 185}}, std::vector<std::string>(20, std::string(20, 'a')));
  const int bCells[6] = {21, 22, 23, 41, 43, 61};
  for (int i : bCells) {
    f.grid[i] = 1;
    f.setSource(i, {195, 195, 195});
  }
  f.grid[42] = 2;
  f.setSource(42, {188, 188, 188});
  trimNeutralShades(f.grid, f.run);
  EXPECT_EQ(f.grid[42], 1);
  for (int i : bCells) EXPECT_EQ(f.grid[i], 1) << i;
}

}  // namespace
}  // namespace tovel
