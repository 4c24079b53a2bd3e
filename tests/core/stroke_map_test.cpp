#include "stroke_map.hpp"

#include <gtest/gtest.h>

#include "line_art_fixture.hpp"

namespace tovel {
namespace {

using testing::LineArt;
using testing::Rgb;

Rgb grey(int v) { return {v, v, v}; }

// One row of three cells on a 3 x 3 grid; the centre cell's ridge along the horizontal axis.
struct RidgeCase {
  const char* name;
  int left, centre, right;
  int ridge;
};

class HorizontalRidge : public ::testing::TestWithParam<RidgeCase> {};

TEST_P(HorizontalRidge, CentreCell) {
  const RidgeCase& c = GetParam();
  // The rows above and below match the centre so that no other axis forms a ridge.
  LineArt f({grey(0)}, {"aaa", "aaa", "aaa"});
  for (int y = 0; y < 3; ++y) {
    f.setSource(y * 3 + 0, grey(c.left));
    f.setSource(y * 3 + 1, grey(c.centre));
    f.setSource(y * 3 + 2, grey(c.right));
  }
  StrokeMap m = strokeMap(f.grid, f.run);
  EXPECT_EQ(m.ridge[4], c.ridge);
  for (int i = 0; i < 9; ++i)
    if (i != 4) {
      EXPECT_EQ(m.ridge[i], 0) << "outer cell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StrokeMap, HorizontalRidge,
    ::testing::Values(RidgeCase{"DarkLine", 150, 100, 140, 40},
                      RidgeCase{"JustBelowThreshold", 131, 100, 200, 0},
                      RidgeCase{"ExactlyThreshold", 132, 100, 200, 32},
                      RidgeCase{"StepIsNoRidge", 40, 40, 220, 0},
                      RidgeCase{"FullDepth", 255, 0, 255, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrokeMap, LightIsWeightedAndStoredAsFloat) {
  LineArt f({grey(0)}, {"a"});
  f.setSource(0, {10, 20, 33});
  f.req.contrast = 10;
  f.req.bright = 0.3;
  StrokeMap m = strokeMap(f.grid, f.run);
  double expect = 0.3 * f.run.adj(10) + 0.6 * f.run.adj(20) + 0.1 * f.run.adj(33);
  EXPECT_EQ(m.light[0], static_cast<float>(expect));
}

TEST(StrokeMap, AnEmptySideCancelsTheAxis) {
  // A dark centre with white cells left and right; every other neighbour is dark too.
  LineArt full({grey(255), grey(0)}, {"bbb", "aba", "bbb"});
  EXPECT_EQ(strokeMap(full.grid, full.run).ridge[4], 255);
  LineArt halfEmpty({grey(255), grey(0)}, {"bbb", "ab.", "bbb"});
  EXPECT_EQ(strokeMap(halfEmpty.grid, halfEmpty.run).ridge[4], 0);
  LineArt emptyCentre({grey(255), grey(0)}, {"bbb", "a.a", "bbb"});
  emptyCentre.setSource(4, grey(0));
  EXPECT_EQ(strokeMap(emptyCentre.grid, emptyCentre.run).ridge[4], 0);
}

}  // namespace
}  // namespace tovel
