// The conversion driver: removal, profile, route choice, mono guard and the request checks.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "driver.hpp"
#include "engine_fixtures.hpp"
#include "prepass.hpp"

using fixtures::cells;
using fixtures::fill;
using fixtures::request;
using fixtures::Rgba;

namespace {

const Rgba R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 255}, K{0, 0, 0, 255};
const std::vector<std::string> kRgbwk = {"#FF0000", "#00FF00", "#0000FF", "#FFFFFF", "#000000"};

}  // namespace

TEST(Removal, Cases) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<Rgba> picture;
    double tolerance;
    std::vector<int16_t> want;  // raw direct route: red 0, green 1, blue 2, white 3, black 4
  };
  const Rgba faintR{255, 0, 0, 105}, fainterG{0, 255, 0, 99};
  const Case cases[] = {
      // Four mutually distant corners all seed; the 105-alpha corner floods its red neighbour, the
      // 99-alpha corner does not flood its green one.
      {"all corners seed", 3, 3, {faintR, R, fainterG, K, K, G, B, K, W}, 43, cells({-1, -1, -1, 4, 4, 1, -1, 4, -1})},
      // Two matching white corners seed; the black corner matches no corner and keeps its region.
      {"dissimilar corner kept", 3, 3, {W, W, W, R, W, R, K, K, B}, 43, cells({-1, -1, -1, 0, -1, 0, 4, 4, 2})},
      // The flood compares with the seed's colour, not the neighbour it came through.
      {"compares with seed", 4, 1, {{200, 200, 200, 255}, {230, 230, 230, 255}, {255, 255, 255, 255}, {200, 200, 200, 255}},
       60, cells({-1, -1, 3, -1})},
      // A cell within tolerance but reached only through a dissimilar cell stays.
      {"no passing through", 3, 1, {W, K, W}, 43, cells({-1, 4, -1})},
      // w = 1: corners 0 and w - 1 are one cell, which is not another corner of itself.
      {"one column", 1, 3, {R, R, B}, 43, cells({-1, -1, -1})},
      {"one cell", 1, 1, {G}, 43, cells({-1})},
  };
  for (const Case& c : cases) {
    tovel::Request req = request(c.w, c.h, c.picture, kRgbwk);
    req.remove = true;
    req.tolerance = c.tolerance;
    EXPECT_EQ(tovel::convert(req), c.want) << c.name;
  }
}

TEST(Removal, TouchesOnlyBufAlpha) {
  tovel::Request req = request(2, 1, {W, K}, kRgbwk);
  req.coverage = {1, 2, 3, 255, 4, 5, 6, 255};
  req.remove = true;
  tovel::Run run(req);
  tovel::setUp(run);
  tovel::removeBackground(run);
  // No corner matches another cell's corner, so all seed; colours stay, only alpha goes.
  EXPECT_EQ(run.buf, (std::vector<float>{255, 255, 255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(run.source, &req.coverage);
  EXPECT_EQ(req.data[3], 255);
}

TEST(Profile, FacePullsPetPushes) {
  struct Case {
    const char* profile;
    std::vector<Rgba> picture;  // 3 x 1; the middle cell is checked
    std::array<float, 3> want;
  };
  const Case cases[] = {
      // Both neighbours within 48: pulled 0.55 of the way to their mean.
      {"face", {{100, 100, 100, 255}, {120, 120, 120, 255}, {100, 100, 100, 255}}, {109, 109, 109}},
      // The far neighbour (distance 60) is left out.
      {"face", {{100, 100, 100, 255}, {120, 120, 120, 255}, {120, 180, 120, 255}}, {109, 109, 109}},
      // A transparent neighbour is left out; no counted neighbour leaves the cell alone.
      {"face", {{100, 100, 100, 0}, {120, 120, 120, 255}, {0, 0, 0, 255}}, {120, 120, 120}},
      // Pet pushes away and may leave 0-255 (adj clamps on reading).
      {"pet", {{110, 0, 0, 255}, {250, 0, 0, 255}, {110, 0, 0, 255}}, {308.8f, 0, 0}},
      {"pet", {{0, 0, 0, 255}, {10, 20, 30, 255}, {0, 0, 0, 255}}, {14.2f, 28.4f, 42.6f}},
  };
  for (const Case& c : cases) {
    tovel::Request req = request(3, 1, c.picture, kRgbwk);
    req.profile = c.profile;
    tovel::Run run(req);
    tovel::setUp(run);
    tovel::profilePass(run);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(run.buf[4 + k], c.want[k]) << c.profile << " channel " << k;
  }
}

TEST(Profile, ClampedOnReading) {
  // Pet pushes the middle red to 279.4 (it still reads as red) and the dark left cell to 51.2 (black).
  tovel::Request req = request(3, 1, {{110, 0, 0, 255}, {250, 0, 0, 255}, {250, 0, 0, 255}}, kRgbwk);
  req.profile = "pet";
  EXPECT_EQ(tovel::convert(req), cells({4, 0, 0}));
  tovel::Run run(req);
  tovel::setUp(run);
  tovel::profilePass(run);
  EXPECT_FLOAT_EQ(run.buf[4], 250 + (180 - 250) * -0.42f);
}

TEST(Route, Choice) {
  struct Case {
    const char* method;
    bool anime;
    int maxColors;
    const char* difficulty;
    const char* dither;
    bool emptyAllow;
    bool fits;
  };
  const Case cases[] = {
      {"raw", false, 0, "", "", false, false},         {"raw", false, 20, "easy", "", false, false},
      {"strong", false, 0, "", "", false, false},      {"strong", false, 0, "easy", "", false, true},
      {"strong", false, 0, "detail", "", false, true}, {"strong", false, 0, "easy", "fs", false, false},
      {"photo", false, 0, "", "", false, true},        {"photo", false, 0, "", "at", false, false},
      {"cartoon", false, 0, "", "", false, false},     {"cartoon", false, 20, "", "", false, true},
      {"cartoon", true, 0, "", "", false, true},       {"cartoon", false, 0, "detail", "", false, true},
      {"cartoon", true, 0, "easy", "fs", false, false}, {"photo", false, 0, "", "", true, false},
      {"", false, 0, "easy", "", false, true},         {"", false, 0, "", "", false, false},
      {"cartoon", false, 0, "", "x", false, false},
  };
  for (const Case& c : cases) {
    tovel::Request req;
    req.method = c.method;
    req.anime = c.anime;
    req.maxColors = c.maxColors;
    req.difficulty = c.difficulty;
    req.dither = c.dither;
    if (!c.emptyAllow) req.allow = {0};
    EXPECT_EQ(tovel::takesFittingRoute(req), c.fits)
        << c.method << " anime " << c.anime << " cap " << c.maxColors << " level " << c.difficulty << " dither "
        << c.dither;
  }
}

TEST(MonoGuard, MonoPicture) {
  struct Case {
    const char* name;
    std::vector<Rgba> source;
    bool mono;
  };
  const Case cases[] = {
      {"greys", {{10, 12, 16, 255}, {200, 200, 200, 255}}, true},
      {"a coloured cell", {{10, 12, 17, 255}, {200, 200, 200, 255}}, false},
      {"colour only where not opaque", {{10, 120, 17, 109}, {200, 200, 200, 255}}, true},
      {"nothing opaque", {{255, 0, 0, 0}, {0, 255, 0, 20}}, true},
  };
  for (const Case& c : cases) {
    tovel::Request req = request(2, 1, c.source, kRgbwk);
    tovel::Run run(req);
    tovel::setUp(run);
    EXPECT_EQ(tovel::isMono(run), c.mono) << c.name;
  }
  // The pass source is the coverage when there is one.
  tovel::Request req = request(2, 1, {{255, 0, 0, 255}, {0, 0, 0, 255}}, kRgbwk);
  req.coverage = {9, 9, 9, 255, 0, 0, 0, 255};
  tovel::Run run(req);
  tovel::setUp(run);
  EXPECT_TRUE(tovel::isMono(run));
}

TEST(MonoGuard, NarrowsOnlyWithDarkAndLightNeutrals) {
  struct Case {
    const char* name;
    std::vector<std::string> palette;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"narrowed", {"#FF0000", "#4F4F4F", "#808080", "#E2E2E2", "#10101C"}, {1, 2, 3, 4}},
      {"no dark neutral below 80", {"#FF0000", "#505050", "#F0F0F0"}, {0, 1, 2}},
      {"no light neutral above 225", {"#FF0000", "#000000", "#E1E1E1"}, {0, 1, 2}},
      {"spread 13 is not neutral", {"#00000D", "#FFFFFF", "#000000"}, {1, 2}},
  };
  for (const Case& c : cases) {
    tovel::Request req = request(1, 1, {K}, c.palette);
    tovel::Run run(req);
    tovel::setUp(run);
    EXPECT_EQ(tovel::monoAllow(run, req.allow), c.want) << c.name;
  }
}

TEST(Convert, TransparentPictureIsEmptyOnEveryRoute) {
  for (const char* method : {"raw", "strong", "photo", "cartoon"}) {
    tovel::Request req = request(3, 2, fill(3, 2, {90, 20, 200, 109}), kRgbwk, method);
    req.maxColors = 3;
    EXPECT_EQ(tovel::convert(req), std::vector<int16_t>(6, -1)) << method;
  }
}

TEST(Convert, LeavesTheRequestUnchangedAndRepeats) {
  tovel::Request req = request(3, 1, {{120, 10, 10, 255}, {250, 240, 250, 255}, {10, 10, 10, 255}}, kRgbwk, "photo");
  req.profile = "pet";
  req.remove = true;
  req.dither = "fs";
  const tovel::Request copy = req;
  std::vector<int16_t> first = tovel::convert(req);
  EXPECT_EQ(req.data, copy.data);
  EXPECT_EQ(tovel::convert(req), first);
}

TEST(Convert, MalformedShapesThrow) {
  tovel::Request ok = request(2, 1, {K, W}, kRgbwk);
  std::vector<tovel::Request> bad(8, ok);
  bad[0].data.pop_back();
  bad[1].w = 0;
  bad[2].allow = {0, 5};
  bad[3].coverage = {1, 2, 3};
  bad[4].strokes = {1};
  bad[5].palette.resize(40000, {"X", "#000000"});
  bad[6].contrast = std::nan("");
  bad[7].bright = -HUGE_VAL;
  for (const auto& req : bad) EXPECT_THROW(tovel::convert(req), std::invalid_argument);
  EXPECT_NO_THROW(tovel::convert(ok));
}

TEST(FittingRoute, PaperInkGates) {
  // A grey pen line on white paper at level "easy": with protect on and a cap of 0 or at least 2 the
  // pen-and-paper path replaces the grid (line in grey 100, the rest paper); without protect, or
  // with a cap of 1, it does not run and the fitted grid stands.
  const std::vector<std::string> palette = {"#FFFFFF", "#646464", "#000000", "#8C8C8C", "#9F9F9F", "#C81E1E"};
  auto onLine = [](int i) { return i % 20 == 5 && i / 20 >= 2 && i / 20 <= 11; };
  std::vector<Rgba> picture(400, W);
  for (int i = 0; i < 400; ++i)
    if (onLine(i)) picture[i] = {100, 100, 100, 255};
  std::vector<int16_t> penAndPaper(400, 0);
  for (int i = 0; i < 400; ++i)
    if (onLine(i)) penAndPaper[i] = 1;
  struct Case {
    bool protect;
    int maxColors;
    bool anime;
    bool paperInk;
  };
  const Case cases[] = {
      {true, 0, false, true}, {true, 2, false, true}, {true, 2, true, true},
      {false, 2, false, false}, {true, 1, false, false}, {true, 1, true, false},
  };
  for (const Case& c : cases) {
    tovel::Request req = request(20, 20, picture, palette, "cartoon");
    req.difficulty = "easy";
    req.protect = c.protect;
    req.maxColors = c.maxColors;
    req.anime = c.anime;
    req.strokes.assign(400, 0);
    for (int i = 0; i < 400; ++i) req.strokes[i] = onLine(i);
    std::vector<int16_t> got = tovel::convert(req);
    EXPECT_EQ(got == penAndPaper, c.paperInk)
        << "protect " << c.protect << " cap " << c.maxColors << " anime " << c.anime;
  }
}
