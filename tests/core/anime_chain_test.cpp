// The easy anime chain on a synthetic face: palette fitting, then the line-art repairs and the
// finishing, judged by what a bead maker would see.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "../../bench/anime_face.hpp"
#include "driver.hpp"
#include "passes.hpp"
#include "tovel/colour.hpp"

namespace tovel {
namespace {

struct FaceRun {
  Request req;
  std::unique_ptr<Run> run;
  Grid fitted;

  explicit FaceRun(int size, bool protect) {
    const fixtures::AnimeFace face = fixtures::animeFace(size, size);
    req.method = "cartoon";
    req.anime = true;
    req.difficulty = "easy";
    req.protect = protect;
    if (protect) req.strokes = face.strokes;
    req.w = req.h = size;
    req.data = face.data;
    req.palette = *builtinTable("MARD 291");
    for (int i = 0; i < static_cast<int>(req.palette.size()); ++i) req.allow.push_back(i);
    run = std::make_unique<Run>(req);
    setUp(*run);
    fitted = fitPalette(*run, req.allow);
  }
  double luma(int id) const { return 0.3 * run->rgb[id][0] + 0.6 * run->rgb[id][1] + 0.1 * run->rgb[id][2]; }
};

std::set<int> coloursOf(const Grid& g) {
  std::set<int> s;
  for (int16_t c : g)
    if (c >= 0) s.insert(c);
  return s;
}

void lineArtChain(Grid& g, const Run& run) {
  joinInk(g, run);
  settleIslands(g, run);
  trimNeutralShades(g, run);
  finishAnime(g, run);
}

int darkStrokeCells(const FaceRun& f, const Grid& g) {
  int dark = 0;
  for (int i = 0; i < f.run->n; ++i) dark += f.req.strokes[i] && f.luma(g[i]) < 90;
  return dark;
}

TEST(AnimeChain, OutlinesEndDarkWithoutNewColours) {
  FaceRun f(100, true);
  Grid g = f.fitted;
  lineArtChain(g, *f.run);
  int strokes = 0;
  for (uint8_t s : f.req.strokes) strokes += s;
  ASSERT_GT(strokes, 300);
  EXPECT_GT(darkStrokeCells(f, g), darkStrokeCells(f, f.fitted));
  EXPECT_GE(darkStrokeCells(f, g), strokes * 95 / 100);
  const std::set<int> before = coloursOf(f.fitted), after = coloursOf(g);
  EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
  EXPECT_LE(after.size(), before.size());
  // The eyes' white glints survive.
  int glints = 0;
  for (int i = 0; i < f.run->n; ++i) {
    const uint8_t* px = &f.req.data[4 * static_cast<size_t>(i)];
    if (px[0] > 235 && px[1] > 235 && px[2] > 235) {
      ++glints;
      EXPECT_GT(f.luma(g[i]), 225) << "glint cell " << i;
    }
  }
  EXPECT_GT(glints, 0);
}

// The whole easy anime route through convert: the chain runs after fitting, so its outlines beat
// fitting's alone, and the same request always gives the same cells.
TEST(AnimeChain, ConvertRunsTheChain) {
  FaceRun f(100, true);
  const std::vector<int16_t> cells = convert(f.req);
  ASSERT_EQ(cells.size(), f.fitted.size());
  EXPECT_EQ(cells, convert(f.req));
  for (int16_t c : cells) ASSERT_GE(c, 0);
  EXPECT_GT(darkStrokeCells(f, cells), darkStrokeCells(f, f.fitted));
  // Without outline protection nothing may refill the strokes: the chain still never adds colours.
  FaceRun plain(100, false);
  const std::set<int> before = coloursOf(plain.fitted), after = coloursOf(convert(plain.req));
  EXPECT_LE(after.size(), before.size());
}

// Random grids through each pass: no cell is emptied or filled, and every colour handed out is one
// the grid held before.
class LineArtInvariants : public ::testing::TestWithParam<unsigned> {};

TEST_P(LineArtInvariants, KeepEmptinessAndHeldColours) {
  std::mt19937 rng(GetParam());
  Request req;
  req.protect = GetParam() % 2;
  req.contrast = static_cast<double>(rng() % 60) - 20;
  req.bright = static_cast<double>(rng() % 40) - 20;
  tovel::Run run(req);
  run.w = 3 + rng() % 20;
  run.h = 3 + rng() % 20;
  run.n = run.w * run.h;
  const int colours = 2 + rng() % 8;
  for (int c = 0; c < colours; ++c)
    run.rgb.push_back({static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)});
  // Runs of one colour so that fills, lines and specks all occur.
  Grid g(run.n);
  int colour = 0;
  for (int i = 0; i < run.n; ++i) {
    if (rng() % 3 == 0) colour = static_cast<int>(rng() % (colours + 1)) - 1;
    g[i] = static_cast<int16_t>(i >= run.w && rng() % 2 ? g[i - run.w] : colour);
  }
  req.data.resize(4 * static_cast<size_t>(run.n));
  for (auto& b : req.data) b = static_cast<uint8_t>(rng());
  if (req.protect) {
    req.strokes.resize(run.n);
    for (auto& b : req.strokes) b = rng() % 4 == 0;
  }
  run.source = &req.data;
  const Grid start = g;
  const std::set<int> held = coloursOf(g);
  for (auto pass : {joinInk, settleIslands, trimNeutralShades, finishAnime}) {
    pass(g, run);
    for (int i = 0; i < run.n; ++i) {
      ASSERT_EQ(g[i] < 0, start[i] < 0) << i;
      if (g[i] >= 0) {
        ASSERT_TRUE(held.count(g[i])) << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LineArtInvariants, ::testing::Range(1u, 41u));

}  // namespace
}  // namespace tovel
