// The colour model: hex parsing, sRGB to Oklab and nearest-colour mapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tovel/colour.hpp"

using tovel::Palette;

// Upper, lower and mixed case must parse alike, while a missing "#", five or seven digits, a
// non-hex letter, a space or an empty text must be refused.
TEST(Colour, ParseHex) {
  struct Case {
    const char* text;
    bool ok;
    std::array<int, 3> rgb;
  };
  const Case cases[] = {
      {"#FAF5CD", true, {250, 245, 205}}, {"#faf5cd", true, {250, 245, 205}},
      {"#000000", true, {0, 0, 0}},       {"#fFfFfF", true, {255, 255, 255}},
      {"FAF5CD", false, {}},              {"#FAF5C", false, {}},
      {"#FAF5CDE", false, {}},            {"#GAF5CD", false, {}},
      {"", false, {}},                    {"# AF5CD", false, {}},
  };
  for (const Case& c : cases) {
    // No channel can be -1, so finding it afterwards proves that a refused text left the output
    // untouched.
    std::array<int, 3> rgb{-1, -1, -1};
    EXPECT_EQ(tovel::parseHex(c.text, rgb), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(rgb, c.rgb) << c.text;
    else EXPECT_EQ(rgb, (std::array<int, 3>{-1, -1, -1})) << c.text;
  }
}

// Black must come out as exact zeros; the other colours are allowed a small rounding error.
TEST(Colour, LabKnownValues) {
  tovel::Lab black = tovel::lab(0, 0, 0);
  EXPECT_EQ(black.L, 0);
  EXPECT_EQ(black.a, 0);
  EXPECT_EQ(black.b, 0);
  tovel::Lab white = tovel::lab(255, 255, 255);
  EXPECT_NEAR(white.L, 1, 1e-8);
  EXPECT_NEAR(white.a, 0, 1e-7);
  EXPECT_NEAR(white.b, 0, 1e-7);
  tovel::Lab red = tovel::lab(255, 0, 0);
  EXPECT_NEAR(red.L, 0.627955, 1e-6);
  EXPECT_NEAR(red.a, 0.224863, 1e-6);
  EXPECT_NEAR(red.b, 0.125846, 1e-6);
  EXPECT_NEAR(tovel::lab(128, 128, 128).L, 0.599871, 1e-6);
}

TEST(Colour, LabGreysAndRanges) {
  for (int v = 0; v <= 255; ++v) {
    tovel::Lab g = tovel::lab(v, v, v);
    EXPECT_LT(std::abs(g.a), 1e-7) << v;
    EXPECT_LT(std::abs(g.b), 1e-7) << v;
  }
  // Steps of 15 land on 255 exactly, so the corners of the colour cube are among the 18 x 18 x 18
  // samples.
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15) {
        tovel::Lab c = tovel::lab(r, g, b);
        EXPECT_GE(c.L, 0);
        EXPECT_LE(c.L, 1 + 1e-8);
        EXPECT_GT(c.a, -0.2345);
        EXPECT_LT(c.a, 0.2765);
        EXPECT_GT(c.b, -0.3125);
        EXPECT_LT(c.b, 0.1995);
      }
}

// Guards against rounding the channels to whole bytes, which would make 100.5 equal one of its
// neighbours. The last check uses 0.5 / 255, about 0.002, well inside the linear part.
TEST(Colour, LabTakesRealValues) {
  // Between two bytes the lightness lies between theirs.
  double lo = tovel::lab(100, 100, 100).L, hi = tovel::lab(101, 101, 101).L;
  double mid = tovel::lab(100.5, 100.5, 100.5).L;
  EXPECT_GT(mid, lo);
  EXPECT_LT(mid, hi);
  // The linear part below 0.04045 on the 0-1 scale.
  EXPECT_GT(tovel::lab(0.5, 0.5, 0.5).L, 0);
}

namespace {

// Builds the expected answer of nearest: entry i is i, except where a pair (index, value)
// overrides it. The index is not range-checked, so it must be below n.
std::vector<int> identityExcept(size_t n, std::vector<std::pair<int, int>> changes) {
  std::vector<int> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int>(i);
  for (auto [i, v] : changes) out[i] = v;
  return out;
}

int indexOf(const Palette& p, const char* code) {
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].code == code) return static_cast<int>(i);
  return -1;
}

}  // namespace

// A palette mapped onto itself gives each swatch its own index, except for the listed pairs, where
// the first code is expected to land on the second.
TEST(Colour, NearestOntoItself) {
  for (const auto& [key, p] : tovel::builtinTables()) {
    std::vector<std::pair<int, int>> dup;
    if (key == "COCO 291") {
      dup = {{indexOf(p, "L14"), indexOf(p, "A01")}, {indexOf(p, "A11"), indexOf(p, "A03")}};
      // Tells a real index 0 from the -1 that indexOf returns for an unknown code.
      EXPECT_EQ(indexOf(p, "A01"), 0);
    }
    if (key == "漫漫 278") dup = {{indexOf(p, "S9"), indexOf(p, "S8")}};
    EXPECT_EQ(tovel::nearest(p, p), identityExcept(p.size(), dup)) << key;
  }
}

// Identity here means that entry i of the smaller table finds its nearest colour at the same index
// i of the larger one.
TEST(Colour, NearestMard221OntoMard291IsIdentity) {
  const Palette& m221 = *tovel::builtinTable("MARD 221");
  EXPECT_EQ(tovel::nearest(m221, *tovel::builtinTable("MARD 291")), identityExcept(221, {}));
}

// White matches both Y and Z and must give 1, the lower index; #010101 goes to K (3) and #112131
// to X (0). An empty source gives an empty result, and a single target takes every colour however
// far away it is.
TEST(Colour, NearestFirstIndexWinsTiesAndCaseIsIgnored) {
  Palette to = {{"X", "#102030"}, {"Y", "#FFFFFF"}, {"Z", "#ffffff"}, {"K", "#000000"}};
  Palette from = {{"a", "#ffffff"}, {"b", "#FFFFFF"}, {"c", "#010101"}, {"d", "#112131"}};
  EXPECT_EQ(tovel::nearest(from, to), (std::vector<int>{1, 1, 3, 0}));
  EXPECT_EQ(tovel::nearest({}, to), std::vector<int>{});
  EXPECT_EQ(tovel::nearest(from, {{"only", "#123456"}}), (std::vector<int>{0, 0, 0, 0}));
}

// Every build must give these exact bits (they decide ties and thresholds of the engine): a compiler
// that fuses multiply-adds or a change in the deterministic maths shows up here first.
TEST(Colour, LabBitsArePinned) {
  // The hash depends on the order of the values, so changing the loops, their steps or the L, a, b
  // sequence changes the expected number as well. Unsigned overflow simply wraps.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](double d) {
    uint64_t x;
    // Copying the bits makes the check stricter than ==, which would accept -0.0 for 0.0.
    std::memcpy(&x, &d, 8);
    hash = (hash ^ x) * 1099511628211ull;
  };
  for (int r = 0; r <= 255; r += 5)
    for (int g = 0; g <= 255; g += 5)
      for (int b = 0; b <= 255; b += 5) {
        // Steps of 5 make g alternate between even and odd, so every second green adds 0.37 to red
        // and brings fractional input into the hash, up to 255.37.
        tovel::Lab c = tovel::lab(r + 0.37 * (g & 1), g, b);
        mix(c.L);
        mix(c.a);
        mix(c.b);
      }
  EXPECT_EQ(hash, 0x2e6c7420fd014bb3ull);
}
