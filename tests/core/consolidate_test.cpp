// Consolidation of small groups and refit of large fills, on small drawn grids.
#include <gtest/gtest.h>

#include "line_art_fixture.hpp"
#include "passes.hpp"

namespace tovel {
namespace {

using testing::LineArt;
using testing::Rgb;

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kMid{128, 128, 128}, kLight{200, 200, 200};
// Source letters repaint single cells: greys by their level.
const std::map<char, Rgb> kSource{{'1', {100, 100, 100}}, {'2', {127, 127, 127}}, {'3', {128, 128, 128}},
                                  {'5', {155, 155, 155}}, {'7', {230, 230, 230}}, {'8', {200, 200, 200}},
                                  {'K', {0, 0, 0}}};

struct Case {
  const char* name;
  std::vector<Rgb> palette;
  std::vector<std::string> grid, source, strokes;
  std::vector<std::string> expect;
};

TEST(Consolidate, Cases) {
  const std::vector<Case> cases = {
      {"a light shade among white is absorbed", {kWhite, kLight}, {"aaa", "aba", "aaa"}, {"...", ".7.", "..."}, {},
       {"aaa", "aaa", "aaa"}},
      {"a shade that matches its source is an accent and stays", {kWhite, kLight}, {"aaa", "aba", "aaa"},
       {"...", ".8.", "..."}, {}, {"aaa", "aba", "aaa"}},
      {"a stroke cell locks its group", {kWhite, kLight}, {"aaa", "aba", "aaa"}, {"...", ".7.", "..."},
       {"000", "010", "000"}, {"aaa", "aba", "aaa"}},
      {"a neighbour with fewer than five cells cannot absorb", {kWhite, kLight}, {"aab", "a.a"}, {"..7", "..."},
       {}, {"aab", "a.a"}},
      {"a neighbour with five can", {kWhite, kLight}, {"aab", "aaa"}, {"..7", "..."}, {}, {"aaa", "aaa"}},
      {"a dark seam blend goes to the dark fill", {kBlack, kWhite, kMid}, {"aacbb", "aacbb"}, {"..1..", "..1.."},
       {}, {"aaabb", "aaabb"}},
      {"a light seam blend goes to the light fill", {kBlack, kWhite, kMid}, {"aacbb", "aacbb"},
       {"..5..", "..5.."}, {}, {"aabbb", "aabbb"}},
      {"a seam blend exactly between goes to the second fill met", {kBlack, kWhite, kMid}, {"aacbb", "aacbb"},
       {"..2..", "..3.."}, {}, {"aabbb", "aabbb"}},
      {"a colour with one cell in the grid is no seam", {kBlack, kWhite, kMid}, {"aacbb", "aabbb"},
       {"..1..", "....."}, {}, {"aacbb", "aabbb"}},
      // The light cell joins the white run first; the run, gathered later, leaves it out and so
      // stays small enough (4) to go to the black its source matches.
      {"a cell recoloured earlier is not regathered", {kWhite, kBlack, kLight}, {"caaaabbbbbaa"},
       {"7KKKK......."}, {}, {"abbbbbbbbbaa"}},
      {"an empty grid stays empty", {kWhite}, {"...", "..."}, {}, {}, {"...", "..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineArt f(c.palette, c.grid);
    if (!c.source.empty()) f.paintSource(c.source, kSource);
    if (!c.strokes.empty()) f.setStrokes(c.strokes);
    consolidate(f.grid, f.run);
    EXPECT_EQ(f.grid, f.expect(c.expect));
  }
}

TEST(Consolidate, SeamLimitFollowsTheGridSize) {
  // A seam of 5 cells: beyond the limit of a 10 x 10 grid (4), within that of 50 x 60 (6).
  for (auto [w, h, moves] : std::vector<std::tuple<int, int, bool>>{{10, 10, false}, {50, 60, true}}) {
    SCOPED_TRACE(w * h);
    std::vector<std::string> rows(h, std::string(w / 2, 'a') + std::string(w - w / 2, 'b'));
    for (int y = 0; y < 5; ++y) rows[y][w / 2] = 'c';
    LineArt f({kBlack, kWhite, kMid}, rows);
    for (int y = 0; y < 5; ++y) f.setSource(y * w + w / 2, {100, 100, 100});
    consolidate(f.grid, f.run);
    EXPECT_EQ(f.at(w / 2, 0), moves ? 0 : 2);
  }
}

// Fills of 20 cells (4 x 5) for refit.
std::vector<std::string> block(char c, int cells = 20) {
  std::vector<std::string> rows(4, std::string(5, c));
  for (int i = cells; i < 20; ++i) rows[i / 5][i % 5] = '.';
  return rows;
}

TEST(Refit, Cases) {
  const Rgb own{100, 100, 100}, near{110, 110, 110}, tinted{110, 110, 125}, far{170, 170, 170};
  struct RefitCase {
    const char* name;
    std::vector<Rgb> palette;
    std::vector<std::string> grid;
    Rgb source;
    std::vector<int> allow;
    char expect;  // the colour of the first cell afterwards
  };
  auto withB = block('a');
  withB[3][4] = 'b';
  const std::vector<RefitCase> cases = {
      {"a fill of 20 cells moves to the closer unused swatch", {own, near}, block('a'), near, {0, 1}, 'b'},
      {"19 cells never move", {own, near}, block('a', 19), near, {0, 1}, 'a'},
      {"a swatch some cell holds is barred", {own, near}, withB, near, {0, 1}, 'a'},
      {"a swatch outside allow is not offered", {own, near}, block('a'), near, {0}, 'a'},
      {"a swatch more than 58 away is refused", {own, far}, block('a'), far, {0, 1}, 'a'},
      {"a neutral median refuses a tinted swatch", {own, tinted}, block('a'), {110, 110, 110}, {0, 1}, 'a'},
      {"a tinted median accepts it", {own, tinted}, block('a'), {110, 110, 124}, {0, 1}, 'b'},
      {"a swatch must come more than 3 closer to the median", {own, {102, 102, 102}}, block('a'), {101, 101, 101},
       {0, 1}, 'a'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineArt f(c.palette, c.grid);
    for (int i = 0; i < f.run.n; ++i)
      if (f.grid[i] == 0) f.setSource(i, c.source);
    refit(f.grid, f.run, c.allow);
    EXPECT_EQ(f.grid[0], c.expect - 'a');
    for (int i = 0; i < f.run.n; ++i) {
      if (c.grid[i / 5][i % 5] == 'a') {
        EXPECT_EQ(f.grid[i], f.grid[0]);  // the fill moves as one
      }
    }
  }
}

TEST(Refit, MedianIsTheLowerOne) {
  // Red: ten cells of 100 and ten of 200. The lower median (100) picks b, the upper one would pick c.
  LineArt f({{95, 150, 150}, {100, 150, 150}, {130, 150, 150}}, block('a'));
  for (int i = 0; i < 20; ++i) f.setSource(i, {i < 10 ? 100 : 200, 150, 150});
  refit(f.grid, f.run, {0, 1, 2});
  EXPECT_EQ(f.grid[0], 1);
}

TEST(Refit, GainMustExceedOnePerCell) {
  // Eleven cells of red 110 and nine of 0: the median (110) prefers 104 to 100, but the source as a
  // whole gains only 11 x 4 - 9 x 4 = 8 over 20 cells.
  LineArt f({{100, 100, 100}, {104, 100, 100}}, block('a'));
  for (int i = 0; i < 20; ++i) f.setSource(i, {i < 11 ? 110 : 0, 100, 100});
  refit(f.grid, f.run, {0, 1});
  EXPECT_EQ(f.grid[0], 0);
  // Fifteen and five: 4 x (15 - 5) = 40 is more than 20.
  for (int i = 0; i < 20; ++i) f.setSource(i, {i < 15 ? 110 : 0, 100, 100});
  refit(f.grid, f.run, {0, 1});
  EXPECT_EQ(f.grid[0], 1);
}

TEST(Refit, TwoFillsNeverShareASwatch) {
  auto rows = block('a');
  for (auto r : block('c')) rows.push_back(r);
  LineArt f({{100, 100, 100}, {110, 110, 110}, {104, 104, 104}}, rows);
  for (int i = 0; i < f.run.n; ++i) f.setSource(i, {110, 110, 110});
  refit(f.grid, f.run, {0, 1, 2});
  EXPECT_EQ(f.grid[0], 1);
  EXPECT_EQ(f.grid[20], 2);  // c wanted b too, but a took it first
}

TEST(Refit, EmptyGridStaysEmpty) {
  LineArt f({kWhite}, {"...", "..."});
  refit(f.grid, f.run, {0});
  EXPECT_EQ(f.grid, f.expect({"...", "..."}));
}

}  // namespace
}  // namespace tovel
