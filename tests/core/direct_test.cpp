// The direct route: nearest swatch with error diffusion, the isolated-cell vote, fringe snapping and
// the greedy merge.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "driver.hpp"
#include "engine_fixtures.hpp"
#include "match.hpp"
#include "passes.hpp"

using fixtures::cells;
using fixtures::fill;
using fixtures::request;
using fixtures::Rgba;

namespace {

double oklabDistance(const std::string& x, const std::string& y) {
  std::array<int, 3> a, b;
  tovel::parseHex(x, a);
  tovel::parseHex(y, b);
  tovel::Lab p = tovel::lab(a[0], a[1], a[2]), q = tovel::lab(b[0], b[1], b[2]);
  return (p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b);
}

// Runs the direct route and hands back the working image it left.
std::vector<float> directBuf(const tovel::Request& req, tovel::Grid& grid) {
  tovel::Run run(req);
  tovel::setUp(run);
  grid.assign(run.n, -1);
  tovel::directRoute(run, grid);
  return run.buf;
}

const std::vector<std::string> kBlackWhite = {"#000000", "#FFFFFF"};

}  // namespace

TEST(Diffusion, TapsAtEdges) {
  // One grey 60 cell among transparent ones; black takes it, so 60 x weight lands on each tap.
  struct Case {
    const char* dither;
    int w, h, cell;
    std::vector<std::pair<int, double>> taps;  // cell, weight
  };
  const Case cases[] = {
      {"fs", 3, 3, 4, {{5, 7.0 / 16}, {6, 3.0 / 16}, {7, 5.0 / 16}, {8, 1.0 / 16}}},
      {"fs", 3, 3, 5, {{7, 3.0 / 16}, {8, 5.0 / 16}}},  // last column: (0, +1) and (-1, +1) only
      {"fs", 3, 3, 7, {{8, 7.0 / 16}}},                 // last row: (+1, 0) only
      {"fs", 3, 3, 8, {}},
      {"at", 4, 3, 0, {{1, 0.125}, {2, 0.125}, {4, 0.125}, {5, 0.125}, {8, 0.125}}},  // no (-1, +1) at column 0
      {"at", 4, 3, 3, {{6, 0.125}, {7, 0.125}, {11, 0.125}}},
      {"at", 4, 3, 6, {{7, 0.125}, {9, 0.125}, {10, 0.125}, {11, 0.125}}},  // (0, +2) beyond the last row
      {"x", 3, 3, 4, {}},  // another value counts as dithered but spreads nothing
  };
  for (const Case& c : cases) {
    std::vector<Rgba> picture = fill(c.w, c.h, {0, 0, 0, 0});
    picture[c.cell] = {60, 60, 60, 255};
    tovel::Request req = request(c.w, c.h, picture, kBlackWhite);
    req.dither = c.dither;
    tovel::Grid grid;
    std::vector<float> buf = directBuf(req, grid);
    std::vector<float> want(c.w * c.h, 0);
    want[c.cell] = 60;
    for (auto [i, weight] : c.taps) want[i] = static_cast<float>(60 * weight);
    for (int i = 0; i < c.w * c.h; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(buf[4 * i + k], want[i]) << c.dither << " cell " << c.cell << " at " << i;
    EXPECT_EQ(grid[c.cell], 0);
  }
}

TEST(Diffusion, ErrorIsMeasuredOnTheAdjustedColour) {
  // contrast 100 doubles distances from 128: 100 reads as 72, black takes it, +72 x 7/16 goes right.
  tovel::Request req = request(2, 1, {{100, 100, 100, 255}, {0, 0, 0, 0}}, kBlackWhite);
  req.contrast = 100;
  req.dither = "fs";
  tovel::Grid grid;
  std::vector<float> buf = directBuf(req, grid);
  EXPECT_EQ(buf[4], 31.5f);
  // The spread error makes a later mid grey fall to the other side.
  tovel::Request row = request(2, 1, fill(2, 1, {80, 80, 80, 255}), kBlackWhite);
  EXPECT_EQ(tovel::convert(row), cells({0, 0}));
  row.dither = "fs";
  EXPECT_EQ(tovel::convert(row), cells({0, 1}));
  row.dither = "at";  // only 1/8 of the error: not enough
  EXPECT_EQ(tovel::convert(row), cells({0, 0}));
}

TEST(Diffusion, FloatStores) {
  // Every addition is stored as a 32-bit float and the next one reads the stored value.
  tovel::Request req = request(3, 1, {{1, 1, 1, 255}, {1, 1, 1, 255}, {0, 0, 0, 0}}, {"#000000"});
  req.bright = 0.1;
  req.dither = "at";
  tovel::Grid grid;
  std::vector<float> buf = directBuf(req, grid);
  float first = static_cast<float>(1 + 1.1 / 8);                 // cell 1, from cell 0
  float second = static_cast<float>(0 + 1.1 / 8);                // cell 2, from cell 0
  float third = static_cast<float>(second + (first + 0.1) / 8);  // cell 2, from cell 1
  EXPECT_EQ(buf[4], first);
  EXPECT_EQ(buf[8], third);
  EXPECT_NE(static_cast<double>(third), 1.1 / 8 + (1 + 1.1 / 8 + 0.1) / 8);
}

TEST(Direct, NearestRules) {
  // Ties between identical swatches go to the first in allow order; the photo term adds an RGB pull.
  tovel::Request req = request(1, 1, {{250, 250, 250, 255}}, {"#FFFFFF", "#ffffff", "#000000"});
  EXPECT_EQ(tovel::convert(req), cells({0}));
  req.allow = {1, 2};
  EXPECT_EQ(tovel::convert(req), cells({1}));
  req.allow = {};
  EXPECT_EQ(tovel::convert(req), cells({-1}));
  tovel::Request opaque = request(2, 1, {{9, 9, 9, 110}, {9, 9, 9, 109}}, kBlackWhite);
  EXPECT_EQ(tovel::convert(opaque), cells({0, -1}));
}

TEST(Vote, Cases) {
  const Rgba F{200, 40, 40, 255}, S{40, 40, 200, 255}, N{210, 45, 45, 255}, E{0, 0, 0, 0};
  const std::vector<std::string> palette = {"#C82828", "#2828C8", "#D22D2D"};
  ASSERT_LT(oklabDistance("#C82828", "#D22D2D"), 0.03);
  ASSERT_GE(oklabDistance("#C82828", "#2828C8"), 0.03);
  struct Case {
    const char* name;
    std::vector<Rgba> picture;  // 3 x 3
    bool protect, clean;
    const char* method;
    std::vector<int16_t> want;
  };
  const Case cases[] = {
      {"speck takes the fill", {F, F, F, F, S, F, F, F, F}, false, true, "raw", cells({0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"strong votes without clean", {F, F, F, F, S, F, F, F, F}, false, false, "strong", cells({0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"no vote without clean", {F, F, F, F, S, F, F, F, F}, false, false, "raw", cells({0, 0, 0, 0, 1, 0, 0, 0, 0})},
      {"protect keeps a distant speck", {F, F, F, F, S, F, F, F, F}, true, true, "raw", cells({0, 0, 0, 0, 1, 0, 0, 0, 0})},
      {"protect lets a near speck go", {F, F, F, F, N, F, F, F, F}, true, true, "raw", cells({0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"lone cell among empties empties", {E, E, E, E, S, E, E, E, E}, false, true, "raw", cells({-1, -1, -1, -1, -1, -1, -1, -1, -1})},
      {"protect never empties", {E, E, E, E, S, E, E, E, E}, true, true, "raw", cells({-1, -1, -1, -1, 1, -1, -1, -1, -1})},
      {"corners never change", {S, F, F, F, F, F, F, F, F}, false, true, "raw", cells({1, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"edge needs three", {F, S, F, F, F, F, F, F, F}, false, true, "raw", cells({0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"edge with two agreeing stays", {F, S, F, F, N, F, F, F, F}, false, true, "raw", cells({0, 1, 0, 0, 0, 0, 0, 0, 0})},
      // Reads come from the snapshot: two neighbouring specks see each other and both stay.
      {"snapshot", {F, F, F, S, S, F, F, F, F}, false, true, "raw", cells({0, 0, 0, 1, 1, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    tovel::Request req = request(3, 3, c.picture, palette, c.method);
    req.protect = c.protect;
    req.clean = c.clean;
    EXPECT_EQ(tovel::convert(req), c.want) << c.name;
  }
}

TEST(Snapping, LoneToneOnASegment) {
  // Black | grey | white across a row: the lone grey lies on the segment and joins its nearer side;
  // a lone red between the same two stays.
  const Rgba K{0, 0, 0, 255}, Gr{118, 118, 118, 255}, Wt{255, 255, 255, 255}, Rd{230, 20, 20, 255};
  const std::vector<std::string> palette = {"#000000", "#767676", "#FFFFFF", "#E61414"};
  struct Case {
    const char* name;
    std::vector<Rgba> picture;  // 5 x 1
    const char* method;
    double strength;
    const char* dither;
    std::vector<int16_t> want;
  };
  const Case cases[] = {
      {"grey snaps", {K, K, Gr, Wt, Wt}, "strong", 1, "", cells({0, 0, 2, 2, 2})},
      {"red stays", {K, K, Rd, Wt, Wt}, "strong", 1, "", cells({0, 0, 3, 2, 2})},
      {"not for raw", {K, K, Gr, Wt, Wt}, "raw", 1, "", cells({0, 0, 1, 2, 2})},
      {"not at strength 0", {K, K, Gr, Wt, Wt}, "strong", 0, "", cells({0, 0, 1, 2, 2})},
      {"not when dithered", {K, K, Gr, Wt, Wt}, "strong", 1, "x", cells({0, 0, 1, 2, 2})},
      {"not without a method", {K, K, Gr, Wt, Wt}, "", 1, "", cells({0, 0, 1, 2, 2})},
  };
  for (const Case& c : cases) {
    tovel::Request req = request(5, 1, c.picture, palette, c.method);
    req.strength = c.strength;
    req.dither = c.dither;
    EXPECT_EQ(tovel::convert(req), c.want) << c.name;
  }
}

TEST(Snapping, RareThreshold) {
  // 52 x 52: rare is 14 cells for "strong" and 3 for the others. A blob of a near colour that is not
  // rare stays unless it is lone (no equal neighbour) and close (best < 0.028).
  const std::vector<std::string> palette = {"#C82828", "#D22D2D"};
  double d = oklabDistance(palette[0], palette[1]);
  ASSERT_GT(d, 0.0);
  ASSERT_LT(d, 0.028);
  for (int blob : {3, 4, 14, 15}) {
    for (const char* method : {"strong", "cartoon"}) {
      std::vector<Rgba> picture = fill(52, 52, {200, 40, 40, 255});
      for (int k = 0; k < blob; ++k) picture[52 * 10 + 10 + k] = {210, 45, 45, 255};  // a 1-high strip
      tovel::Request req = request(52, 52, picture, palette, method);
      req.strength = 0.001;  // snapping on, merge threshold far below d
      std::vector<int16_t> out = tovel::convert(req);
      int left = 0;
      for (int16_t v : out) left += v == 1;
      int rare = std::string(method) == "strong" ? 14 : 3;
      EXPECT_EQ(left, blob <= rare ? 0 : blob) << method << " strip of " << blob;
    }
  }
}

TEST(Merge, ThresholdByMethod) {
  // Two swatches at Oklab distance d merge at strength s when d <= (s/1000 x factor)^2.
  const std::vector<std::string> palette = {"#808080", "#868686"};
  const double d = oklabDistance(palette[0], palette[1]);
  const std::pair<const char*, double> factors[] = {{"cartoon", 1}, {"photo", 1.2}, {"strong", 2}, {"other", 1}};
  for (auto [method, factor] : factors) {
    double edge = std::sqrt(d) / factor * 1000;  // the strength at which they start to merge
    for (double s : {edge * 0.99, edge * 1.01}) {
      std::vector<Rgba> picture = fill(4, 4, {128, 128, 128, 255});
      for (int k = 0; k < 6; ++k) picture[k] = {134, 134, 134, 255};
      tovel::Request req = request(4, 4, picture, palette, method);
      req.strength = s;
      req.dither = "fs";  // keep the vote and snapping out of it; fs spreads nothing from exact swatches
      std::vector<int16_t> out = tovel::convert(req);
      std::set<int16_t> used(out.begin(), out.end());
      EXPECT_EQ(used.size(), s > edge ? 1u : 2u) << method << " strength " << s;
      if (s > edge) {
        EXPECT_EQ(*used.begin(), 0) << method;  // the rarer colour goes into the commoner
      }
    }
  }
  // At strength 30 the thresholds are 0.03, 0.036 and 0.06; "raw" merges nothing without a cap.
  tovel::Request raw = request(2, 1, {{128, 128, 128, 255}, {134, 134, 134, 255}}, palette, "raw");
  raw.strength = 100;
  EXPECT_EQ(tovel::convert(raw), cells({0, 1}));
}

TEST(Merge, CapAndTies) {
  const std::vector<std::string> palette = {"#FF0000", "#00FF00", "#0000FF", "#FFFFFF", "#ffffff"};
  std::vector<Rgba> picture = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  // maxColors 1 leaves one swatch on every non-empty cell.
  tovel::Request one = request(4, 1, picture, palette, "raw");
  one.maxColors = 1;
  std::vector<int16_t> out = tovel::convert(one);
  EXPECT_EQ(std::set<int16_t>(out.begin(), out.end()).size(), 1u);
  // "raw" with a cap merges down to it, then still merges identical swatches (distance 0).
  tovel::Request raw = request(5, 1, {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
                               palette, "raw");
  raw.allow = {0, 1, 2, 3, 4};
  raw.maxColors = 3;
  EXPECT_EQ(tovel::convert(raw), cells({0, 0, 1, 3, 3}));
  // Identical-colour cells that chose different swatches: only when both swatches are used.
  tovel::Request twins = request(2, 1, {{255, 255, 255, 255}, {255, 255, 255, 255}}, palette, "raw");
  twins.allow = {4, 3};  // scan order: index 4 first
  twins.maxColors = 5;
  EXPECT_EQ(tovel::convert(twins), cells({4, 4}));
  // Equal counts: the pair sending the colour met first into the other wins.
  tovel::Request pair = request(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}, palette, "raw");
  pair.maxColors = 1;
  EXPECT_EQ(tovel::convert(pair), cells({2, 2}));
  // Links are followed to their end.
  tovel::Request chain = request(6, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                        {0, 0, 255, 255}, {0, 0, 255, 255}}, palette, "raw");
  chain.maxColors = 1;
  out = tovel::convert(chain);
  EXPECT_EQ(out, std::vector<int16_t>(6, out[5]));
}

namespace {

// The greedy merge written out plainly, for comparison with the route's faster one.
std::vector<int16_t> plainMerge(std::vector<int16_t> grid, const std::vector<tovel::Lab>& labs, double limit,
                                int maxColors) {
  std::vector<int> ids;
  std::vector<long> counts;
  for (int16_t v : grid) {
    if (v < 0) continue;
    size_t p = std::find(ids.begin(), ids.end(), v) - ids.begin();
    if (p == ids.size()) {
      ids.push_back(v);
      counts.push_back(0);
    }
    ++counts[p];
  }
  std::vector<int> link(labs.size(), -1);
  auto dist = [&](int a, int b) {
    double dL = labs[a].L - labs[b].L, da = labs[a].a - labs[b].a, db = labs[a].b - labs[b].b;
    return dL * dL + da * da + db * db;
  };
  while (ids.size() > 1) {
    bool forced = maxColors > 0 && ids.size() > static_cast<size_t>(maxColors);
    double least = HUGE_VAL;
    int from = -1, into = -1;
    for (size_t x = 0; x < ids.size(); ++x)
      for (size_t y = 0; y < ids.size(); ++y) {
        if (x == y || counts[x] > counts[y]) continue;
        double d = dist(ids[x], ids[y]);
        if (!forced && d > limit) continue;
        if (counts[x] * d < least) {
          least = counts[x] * d;
          from = static_cast<int>(x);
          into = static_cast<int>(y);
        }
      }
    if (from < 0) break;
    counts[into] += counts[from];
    link[ids[from]] = ids[into];
    ids.erase(ids.begin() + from);
    counts.erase(counts.begin() + from);
  }
  for (int16_t& v : grid)
    while (v >= 0 && link[v] >= 0) v = static_cast<int16_t>(link[v]);
  return grid;
}

}  // namespace

TEST(Merge, AgreesWithThePlainLoop) {
  std::mt19937 rng(21);
  int merged = 0;
  for (int round = 0; round < 30; ++round) {
    const int w = 20, h = 15;
    std::vector<std::string> palette;
    for (int i = 0; i < 60; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(rng() & 0xFFFFFF));
      palette.push_back(hex);
    }
    palette[7] = palette[3];  // a pair at distance 0
    std::vector<Rgba> picture;
    for (int i = 0; i < w * h; ++i) {
      std::array<int, 3> c;
      tovel::parseHex(palette[rng() % (rng() % 2 ? 60 : 12)], c);
      picture.push_back({c[0], c[1], c[2], rng() % 10 ? 255 : 0});
    }
    tovel::Request req = request(w, h, picture, palette, "cartoon");
    req.dither = "x";  // the route without diffusion, vote or snapping: the merge alone follows
    req.strength = static_cast<double>(rng() % 300);
    req.maxColors = round % 3 == 0 ? 0 : static_cast<int>(rng() % 20) + 1;
    tovel::Run run(req);
    tovel::setUp(run);
    tovel::Request plain = req;
    plain.strength = 0;
    plain.maxColors = 0;
    std::vector<int16_t> before = tovel::convert(plain);
    double threshold = req.strength / 1000;
    std::vector<int16_t> got = tovel::convert(req);
    EXPECT_EQ(got, plainMerge(before, run.labs, threshold * threshold, req.maxColors)) << round;
    merged += got != before;
  }
  EXPECT_GT(merged, 20);
}

namespace {

// The nearest swatch with error diffusion written out plainly: every cell scans the whole allow list.
std::vector<int16_t> plainDiffusion(const tovel::Request& req) {
  tovel::Run run(req);
  tovel::setUp(run);
  const std::vector<std::array<double, 3>> fs = {{1, 0, 7.0 / 16}, {-1, 1, 3.0 / 16}, {0, 1, 5.0 / 16}, {1, 1, 1.0 / 16}};
  const std::vector<std::array<double, 3>> at = {{1, 0, 0.125}, {2, 0, 0.125}, {-1, 1, 0.125},
                                                 {0, 1, 0.125}, {1, 1, 0.125}, {0, 2, 0.125}};
  const auto& taps = req.dither == "fs" ? fs : req.dither == "at" ? at : std::vector<std::array<double, 3>>{};
  std::vector<int16_t> grid(run.n, -1);
  for (int i = 0; i < run.n; ++i) {
    float* px = &run.buf[4 * i];
    if (px[3] < 110) continue;
    double col[3] = {run.adj(px[0]), run.adj(px[1]), run.adj(px[2])};
    int id = tovel::scanNearest(run.labs, run.rgb, req.allow, req.method == "photo", tovel::lab(col[0], col[1], col[2]), col);
    grid[i] = static_cast<int16_t>(id);
    for (const auto& t : taps) {
      int x = i % req.w + static_cast<int>(t[0]), target = i + static_cast<int>(t[1]) * req.w + static_cast<int>(t[0]);
      if (x < 0 || x >= req.w || target >= run.n) continue;
      for (int k = 0; k < 3; ++k) run.buf[4 * target + k] = static_cast<float>(run.buf[4 * target + k] + t[2] * (col[k] - run.rgb[id][k]));
    }
  }
  return grid;
}

}  // namespace

TEST(Direct, SearchWithDiffusionAgreesWithThePlainScan) {
  // A photo-like picture (gradients, noise, dark and light corners, a few transparent cells) on the
  // longest table and on a random one with near-duplicates, as the plain look and the photo look.
  std::mt19937 rng(33);
  const int w = 120, h = 90;  // enough cells for the photo look's lists per block of RGB space
  std::vector<Rgba> picture;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto noisy = [&](double v) { return std::clamp(static_cast<int>(v + static_cast<int>(rng() % 25) - 12), 0, 255); };
      picture.push_back({noisy(280.0 * x / w - 12), noisy(270.0 * y / h - 8), noisy(128 + 120 * std::sin((x + 2 * y) / 9.0)),
                         rng() % 50 ? 255 : 40});
    }
  std::vector<std::string> mard;
  for (const auto& s : *tovel::builtinTable("MARD 291")) mard.push_back(s.hex);
  std::vector<std::string> random;
  for (int i = 0; i < 120; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(rng() & 0xFFFFFF));
    random.push_back(i % 9 == 8 ? random[i - 3] : hex);
  }
  for (const auto* palette : {&mard, &random})
    for (const char* method : {"raw", "photo"})
      for (const char* dither : {"", "fs", "at"})
        for (double contrast : {0.0, 35.0}) {
          tovel::Request req = request(w, h, picture, *palette, method);
          // Undithered, the photo look would take the fitting route; "x" counts as dithered, without taps.
          req.dither = *dither || req.method == "raw" ? dither : "x";
          req.contrast = contrast;
          req.bright = contrast ? -20 : 0;
          EXPECT_EQ(tovel::convert(req), plainDiffusion(req)) << method << " " << dither << " " << contrast << " "
                                                              << palette->size();
        }
}
