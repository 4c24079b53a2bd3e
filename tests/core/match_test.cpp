// The accelerated nearest-swatch search must give exactly the plain scan's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cell_match.hpp"
#include "colour_blocks.hpp"
#include "detmath.hpp"
#include "match.hpp"
#include "oklab.hpp"

using namespace tovel;

namespace {

// labs[i] and rgb[i] describe the same swatch, so one id indexes both lists.
struct Colours {
  std::vector<Lab> labs;
  std::vector<std::array<int, 3>> rgb;
};

// A random palette with some exact duplicates and some near-duplicates.
Colours randomPalette(std::mt19937& rng, int size) {
  Colours c;
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < size; ++i) {
    std::array<int, 3> v{byte(rng), byte(rng), byte(rng)};
    // The test for i > 0 comes first because rng() % i would divide by zero for the first swatch.
    // The next condition draws its own number, so an exact copy made here can still be replaced by
    // a near copy.
    if (i > 0 && rng() % 8 == 0) v = c.rgb[rng() % i];
    if (i > 0 && rng() % 8 == 1) {
      v = c.rgb[rng() % i];
      // Flipping the lowest bit moves one channel by a single step and can't leave 0 to 255: 254
      // becomes 255 and 255 becomes 254.
      v[rng() % 3] ^= 1;
    }
    c.rgb.push_back(v);
    // Taken after v is final, so duplicate swatches have identical Oklab values and tie exactly.
    c.labs.push_back(lab(v[0], v[1], v[2]));
  }
  return c;
}

// Keeps about two ids in three, each at most once, and shuffles half of the lists so that list
// order and id order differ. The result can be empty, which the searches must handle too.
std::vector<int> randomIds(std::mt19937& rng, int size) {
  std::vector<int> ids;
  for (int i = 0; i < size; ++i)
    if (rng() % 3) ids.push_back(i);
  if (rng() % 2) std::shuffle(ids.begin(), ids.end(), rng);
  return ids;
}

}  // namespace

TEST(Match, SearchAgreesWithPlainScan) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0, 255);
  for (int round = 0; round < 60; ++round) {
    Colours p = randomPalette(rng, 1 + rng() % 300);
    std::vector<int> ids = randomIds(rng, static_cast<int>(p.labs.size()));
    for (bool photo : {false, true}) {
      NearestSearch search(p.labs, p.rgb, ids, photo);
      for (int q = 0; q < 2000; ++q) {
        double col[3] = {unit(rng), unit(rng), unit(rng)};
        if (q % 4 == 0) {  // a swatch's own colour: exact ties between duplicates
          // Drawn from the whole palette, not from ids, so the query may be the colour of a swatch
          // that the search was not given.
          const auto& s = p.rgb[rng() % p.rgb.size()];
          col[0] = s[0], col[1] = s[1], col[2] = s[2];
        }
        Lab c = lab(col[0], col[1], col[2]);
        if (q % 4 == 1) {  // the midpoint of two swatches in Oklab: candidates for ties
          const Lab& x = p.labs[rng() % p.labs.size()];
          const Lab& y = p.labs[rng() % p.labs.size()];
          // From here c is no longer the Oklab value of col. Both searches receive the same
          // mismatched pair, so their answers can still be compared.
          c = {(x.L + y.L) / 2, (x.a + y.a) / 2, (x.b + y.b) / 2};
        }
        int want = scanNearest(p.labs, p.rgb, ids, photo, c, col);
        ASSERT_EQ(search.nearest(c, col), want) << round << " " << q;
        // The estimate may decline with -2, which is no error; when it does answer, the answer
        // must be the exact one.
        int approx = search.nearestApprox(c, 1e-9, col);
        if (approx != -2) {
          ASSERT_EQ(approx, want) << round << " " << q;
        }
      }
    }
  }
}

TEST(Match, EstimateGivesUpOnTies) {
  // Two swatches at the same distance from the query: the estimate cannot know which is nearer.
  std::vector<Lab> labs = {{0.5, 0.1, 0}, {0.5, -0.1, 0}, {0.9, 0, 0}};
  std::vector<std::array<int, 3>> rgb = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  double col[3] = {0, 0, 0};
  NearestSearch search(labs, rgb, {0, 1, 2}, false);
  // The query lies 0.1 in a from each of the first two swatches, while the third is 0.4 away in L
  // and no rival.
  EXPECT_EQ(search.nearestApprox({0.5, 0, 0}, 1e-12, col), -2);
  // The exact search settles the tie by position in the id list, not by id: the list {0, 1, 2}
  // gives 0 and {1, 0, 2} gives 1.
  EXPECT_EQ(search.nearest({0.5, 0, 0}, col), 0);
  NearestSearch reversed(labs, rgb, {1, 0, 2}, false);
  EXPECT_EQ(reversed.nearest({0.5, 0, 0}, col), 1);
  // Now the distances are 0.05 and 0.15, a gap far above the 1e-12 margin, so the estimate has to
  // answer.
  EXPECT_EQ(search.nearestApprox({0.5, 0.05, 0}, 1e-12, col), 0);
  NearestSearch none(labs, rgb, {}, false);
  EXPECT_EQ(none.nearest({0.5, 0, 0}, col), -1);
}

TEST(Match, CubeRootEstimateBound) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0.5, 1);
  for (int i = 0; i < 200000; ++i) {
    // Drawing the exponent evenly from -150 to 49 tests tiny values as often as large ones. The
    // cast to int comes before the subtraction, which would otherwise wrap around in unsigned
    // arithmetic.
    double x = std::ldexp(unit(rng), static_cast<int>(rng() % 200) - 150);
    double exact = detCbrt(x);
    // The bound is relative to the exact root, since an absolute one would say nothing about roots
    // of very small x.
    ASSERT_LE(std::abs(approxCbrt(x) - exact), 1e-14 * exact) << x;
  }
  // The samples above are all positive, so zero needs its own check.
  EXPECT_EQ(approxCbrt(0), 0);
}

TEST(Match, DecodeEstimateBound) {
  Request req;
  req.w = req.h = 1;
  // Inside a TEST body plain Run would find the member function of gtest's Test class, so the type
  // needs its namespace.
  tovel::Run run(req);
  run.w = run.h = run.n = 1;
  CellMatcher m(run, {}, false);
  double worst = 0;
  for (int k = 0; k <= 2550000; ++k) {
    // Steps of 0.0001 with a small varying offset keep the samples off a regular grid. The last
    // step, k = 2550000, gives 255.0000005 and is cut back to 255.
    double v = k / 10000.0 + 1e-7 * (k % 7);
    if (v > 255) v = 255;
    worst = std::max(worst, std::abs(m.approxDecode(v) - srgbDecode(v)));
  }
  EXPECT_LT(worst, 1e-12);
}

TEST(Match, CellMatcherAgreesWithPlainScan) {
  std::mt19937 rng(9);
  for (int round = 0; round < 40; ++round) {
    Request req;
    // Contrast spans -70 to 100 and brightness -90 to 90. Rounds divisible by 12 have both at
    // zero.
    req.contrast = round % 3 == 0 ? 0 : static_cast<double>(static_cast<int>(rng() % 171) - 70);
    req.bright = round % 4 == 0 ? 0 : static_cast<double>(static_cast<int>(rng() % 181) - 90);
    req.w = 100;
    req.h = 50;
    tovel::Run run(req);
    run.w = req.w, run.h = req.h, run.n = req.w * req.h;
    Colours p = randomPalette(rng, 1 + rng() % 291);
    run.labs = p.labs;
    run.rgb = p.rgb;
    std::vector<int> ids = randomIds(rng, static_cast<int>(p.labs.size()));
    bool photo = round % 2;
    CellMatcher matcher(run, ids, photo);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> real(-40, 300);
    for (int q = 0; q < 5000; ++q) {
      float px[3];
      // Two queries in three are whole bytes; the third is fractional and may lie below 0 or above
      // 255.
      for (float& v : px) v = q % 3 ? static_cast<float>(byte(rng)) : real(rng);
      if (q % 50 == 0) px[0] = px[1] = px[2] = 0;  // black: cube roots of zero
      if (q % 10 == 1) px[1] = static_cast<float>(byte(rng) & 0xF0);  // repeats for the cache
      double col[3];
      int got = matcher.match(px, col);
      // match also hands back the adjusted colour, which must equal run.adj exactly. The plain
      // scan then starts from these adjusted values, not from px.
      double want[3] = {run.adj(px[0]), run.adj(px[1]), run.adj(px[2])};
      for (int k = 0; k < 3; ++k) ASSERT_EQ(col[k], want[k]);
      Lab c = lab(want[0], want[1], want[2]);
      ASSERT_EQ(got, scanNearest(p.labs, p.rgb, ids, photo, c, want)) << round << " " << q;
    }
  }
}

TEST(Match, ColourBlockListsHoldEveryPossibleWinner) {
  // With the photo term, the winner of every colour of a block, whole or not, on its faces and
  // corners, near black, across the seam of the decoding and at 255, is on the block's list.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> within(0, 8);
  const int origins[][3] = {{0, 0, 0}, {8, 8, 8}, {248, 248, 248}, {8, 120, 248}, {64, 32, 200}};
  int checked = 0;
  for (int round = 0; round < 10; ++round) {
    Colours p = randomPalette(rng, 2 + rng() % 290);
    std::vector<int> ids = randomIds(rng, static_cast<int>(p.labs.size()));
    // Without any candidate there would be no winner to look for on a list.
    if (ids.empty()) ids.push_back(0);
    std::vector<Candidate> candidates;
    for (size_t k = 0; k < ids.size(); ++k) {
      const Lab& c = p.labs[ids[k]];
      const auto& v = p.rgb[ids[k]];
      // The position k is stored beside the id because ties go to the earlier position in ids,
      // which the id alone can't tell.
      candidates.push_back({c.L, c.a, c.b, double(v[0]), double(v[1]), double(v[2]), static_cast<int>(k), ids[k]});
    }
    ColourBlocks blocks(candidates);
    for (int b = 0; b < 25; ++b) {
      int origin[3];
      for (int c = 0; c < 3; ++c) origin[c] = b < 5 ? origins[b][c] : 8 * static_cast<int>(rng() % 32);
      for (int q = 0; q < 120; ++q) {
        double col[3];
        for (int c = 0; c < 3; ++c) {
          // Rounding gives whole offsets from 0 to 8, both faces included. In the block at 248 the
          // far face would be 256, so it is capped at 255.
          col[c] = std::min(255.0, origin[c] + (q % 3 == 0 ? std::floor(within(rng) + 0.5) : within(rng)));
          if (q % 7 == 0) col[c] = std::min(255, origin[c] + 8 * static_cast<int>(rng() % 2));
        }
        size_t count = 0;
        const Candidate* list = blocks.find(col, count);
        if (!list) continue;  // the first queries of a block come before its list
        ++checked;
        int want = scanNearest(p.labs, p.rgb, ids, true, lab(col[0], col[1], col[2]), col);
        bool held = false;
        for (size_t k = 0; k < count; ++k) held = held || list[k].id == want;
        ASSERT_TRUE(held) << round << " " << b << " " << q;
        // Strictly rising positions mean that a list keeps the scan's order and holds no candidate
        // twice.
        for (size_t k = 1; k < count; ++k) ASSERT_LT(list[k - 1].pos, list[k].pos);
      }
    }
  }
  // Of the 30000 queries more than 25000 must have met a list; otherwise the loop could pass by
  // skipping nearly everything.
  EXPECT_GT(checked, 10 * 25 * 100);
}

TEST(Match, BlockShapeBoundsHold) {
  // Inside a block the cube roots of LMS stay within their box and within `stray` of the multilinear
  // interpolation between the corners, and lab within its Oklab box.
  const Decoding decoding;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> unit(0, 1);
  double closest = 1;  // the least share of `stray` left over, to see that the bound is not loose
  for (int b = 0; b < 400; ++b) {
    const int side = 8 << (b % 3);
    int lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
      // The first three blocks start at 0 and the next three end at the top, so both ends are
      // covered with sides 8, 16 and 32. The others start at random multiples of their side.
      lo[c] = b < 3 ? 0 : b < 6 ? 256 - side : side * static_cast<int>(rng() % (256 / side));
      hi[c] = std::min(lo[c] + side, 255);
    }
    const BlockShape box = blockShape(decoding, lo, hi);
    for (int q = 0; q < 200; ++q) {
      double t[3], x[3], root[3];
      // The assignment inside the expression keeps t, the share of the way along each axis, for
      // the interpolation weights below.
      for (int c = 0; c < 3; ++c) x[c] = lo[c] + (t[c] = unit(rng)) * (hi[c] - lo[c]);
      for (int j = 0; j < 3; ++j)
        root[j] = detCbrt(kLinearToLms[j][0] * srgbDecode(x[0]) + kLinearToLms[j][1] * srgbDecode(x[1]) +
                          kLinearToLms[j][2] * srgbDecode(x[2]));
      const Lab l = lab(x[0], x[1], x[2]);
      const double lv[3] = {l.L, l.a, l.b};
      for (int j = 0; j < 3; ++j) {
        ASSERT_LE(box.root0[j], root[j]);
        ASSERT_LE(root[j], box.root1[j]);
        ASSERT_LE(box.least[j], lv[j]);
        ASSERT_LE(lv[j], box.most[j]);
        // The corners and stray are compared only for smooth boxes; the box limits above hold for
        // the others as well.
        if (!box.smooth) continue;
        double interpolated = 0;
        // Bits 0, 1 and 2 of c choose the low or high end in red, green and blue. Corner 5 is
        // high, low, high and weighs t[0] * (1 - t[1]) * t[2].
        for (int c = 0; c < 8; ++c)
          interpolated += box.corner[c][j] * (c & 1 ? t[0] : 1 - t[0]) * (c & 2 ? t[1] : 1 - t[1]) * (c & 4 ? t[2] : 1 - t[2]);
        ASSERT_LE(std::abs(root[j] - interpolated), box.stray[j]) << b << " " << q;
        closest = std::min(closest, 1 - std::abs(root[j] - interpolated) / box.stray[j]);
      }
    }
  }
  // At least one sample must use more than a tenth of stray. As closest starts at 1, this also
  // fails if no box was smooth.
  EXPECT_LT(closest, 0.9);
}
