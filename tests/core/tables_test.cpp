// The built-in tables: order, sizes, telling rows and duplicates.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tovel/colour.hpp"

using tovel::Palette;

namespace {

// Looks a table up by its key. An unknown key is reported as a failure but doesn't stop the test,
// so the shared empty palette stands in to keep the returned reference valid.
const Palette& table(const char* key) {
  const Palette* p = tovel::builtinTable(key);
  EXPECT_NE(p, nullptr) << key;
  static const Palette empty;
  return p ? *p : empty;
}

// Linear search by exact text that gives the first match, or -1 when no swatch has the code; the
// result is signed for that reason.
int indexOf(const Palette& p, const std::string& code) {
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].code == code) return static_cast<int>(i);
  return -1;
}

// An absent code gives an empty string, so the caller's comparison fails with a readable mismatch
// instead of indexing at -1.
std::string hexOf(const char* key, const std::string& code) {
  const Palette& p = table(key);
  int i = indexOf(p, code);
  return i < 0 ? "" : p[i].hex;
}

}  // namespace

TEST(Tables, KeysAndSizesInStoredOrder) {
  const auto& t = tovel::builtinTables();
  const std::pair<const char*, size_t> expected[] = {
      {"MARD 221", 221}, {"MARD 291", 291}, {"COCO 291", 291}, {"漫漫 278", 278},
      {"盼盼 289", 289}, {"DMC 常用色", 50}, {"BrickLink 常用色", 43}, {"MARD 221 · 通用", 221}};
  // Must stop the test here: the loop below runs to t.size() and would read past the eight
  // expected entries if there were more tables.
  ASSERT_EQ(t.size(), 8u);
  size_t total = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].first, expected[i].first);
    EXPECT_EQ(t[i].second.size(), expected[i].second) << t[i].first;
    total += t[i].second.size();
  }
  // 221 + 291 + 291 + 278 + 289 + 50 + 43 + 221 = 1684.
  EXPECT_EQ(total, 1684u);
  // The dot is spelled as its UTF-8 bytes (U+00B7), so a look-alike character pasted into both the
  // table and the literals above would still be caught.
  EXPECT_EQ(t[7].first, "MARD 221 \xC2\xB7 通用");
}

TEST(Tables, TellingRows) {
  struct Row {
    const char* key;
    const char* code;
    const char* hex;
  };
  const Row rows[] = {
      {"MARD 221", "A1", "#FAF5CD"},        {"MARD 291", "A1", "#FAF5CD"},
      {"MARD 221", "M15", "#747D7A"},       {"MARD 221 · 通用", "A1", "#FAF4C8"},
      {"MARD 221 · 通用", "M15", "#757D78"}, {"MARD 291", "Q5", "#76CEDE"},
      {"COCO 291", "A01", "#FFFFFF"},       {"COCO 291", "L14", "#FFFFFF"},
      {"COCO 291", "A03", "#FFFDF7"},       {"COCO 291", "A11", "#FFFDF7"},
      {"漫漫 278", "A1", "#FF9280"},        {"漫漫 278", "S8", "#D093BC"},
      {"漫漫 278", "S9", "#D093BC"},        {"盼盼 289", "65", "#FAF5CD"},
      {"盼盼 289", "1", "#000000"},         {"DMC 常用色", "310", "#000000"},
      {"DMC 常用色", "B5200", "#FFFFFF"},   {"BrickLink 常用色", "1", "#F3F4EF"},
      {"BrickLink 常用色", "11", "#2E2E2E"},
  };
  for (const Row& r : rows) EXPECT_EQ(hexOf(r.key, r.code), r.hex) << r.key << " " << r.code;
  EXPECT_EQ(table("MARD 221").back().code, "M15");
  EXPECT_EQ(table("MARD 221 · 通用").back().code, "M15");
  EXPECT_EQ(table("MARD 291").back().code, "Q5");
  // The stored order isn't numeric: this table starts at 65, not at 1.
  EXPECT_EQ(table("盼盼 289").front().code, "65");
}

TEST(Tables, OddStoredOrders) {
  // Pairs of codes that stand next to each other, in this order, in the stored tables.
  struct Next {
    const char* key;
    const char* first;
    const char* second;
  };
  // Overlapping pairs pin longer runs: A7-A10, A10-A20 and A20-A11 together fix A7, A10, A20, A11.
  // L1-L10 and L14-L2 show text order, where L10 to L14 come before L2.
  const Next pairs[] = {
      {"COCO 291", "L1", "L10"},  {"COCO 291", "L14", "L2"},   {"COCO 291", "S1", "S10"},
      {"COCO 291", "S15", "S2"},  {"COCO 291", "A09", "A10"},  {"漫漫 278", "A7", "A10"},
      {"漫漫 278", "A10", "A20"}, {"漫漫 278", "A20", "A11"},  {"漫漫 278", "E7", "A8"},
      {"漫漫 278", "A8", "E8"},   {"漫漫 278", "E8", "A9"},    {"漫漫 278", "DH1", "DH10"},
      {"漫漫 278", "G12", "G1"},  {"漫漫 278", "IC3", "IC04"}, {"漫漫 278", "IC04", "IC5"},
      {"漫漫 278", "IC9", "IC10"}, {"漫漫 278", "N5", "Q2"},   {"漫漫 278", "Q13", "Q1"},
      {"漫漫 278", "YX1", "YX10"}, {"MARD 291", "M15", "P1"},  {"MARD 291", "ZG8", "Q1"},
      {"盼盼 289", "61", "UNKNOWN-01"}, {"盼盼 289", "UNKNOWN-04", "254"},
  };
  for (const Next& n : pairs) {
    const Palette& p = table(n.key);
    int i = indexOf(p, n.first);
    // Without this stop, a missing code (-1) would go on to compare the table's first swatch, at
    // -1 + 1 = 0.
    ASSERT_GE(i, 0) << n.key << " " << n.first;
    // The last swatch has no successor to read.
    ASSERT_LT(i + 1, static_cast<int>(p.size()));
    EXPECT_EQ(p[i + 1].code, n.second) << n.key << " after " << n.first;
  }
}

TEST(Tables, CodesUniqueAndHexWellFormed) {
  for (const auto& [key, p] : tovel::builtinTables()) {
    std::set<std::string> codes;
    for (const auto& s : p) {
      // insert() reports false in .second when the code is already in the set. A repeated code
      // would be out of reach for indexOf, which stops at the first.
      EXPECT_TRUE(codes.insert(s.code).second) << key << " " << s.code;
      std::array<int, 3> rgb;
      EXPECT_TRUE(tovel::parseHex(s.hex, rgb)) << key << " " << s.hex;
      // Colours are compared as text in these tests, so "#faf5cd" and "#FAF5CD" would count as
      // two; only capitals are accepted.
      for (char c : s.hex) EXPECT_FALSE(c >= 'a' && c <= 'f') << key << " " << s.hex;
    }
  }
}

TEST(Tables, OnlyTheKnownDuplicateColours) {
  // Distinct colours per table. COCO 291 has two repeats (A01 = L14 and A03 = A11), giving 289; 漫漫
  // 278 has one (S8 = S9), giving 277. Elsewhere the count equals the table's size.
  const std::pair<const char*, size_t> distinct[] = {
      {"MARD 221", 221}, {"MARD 291", 291}, {"COCO 291", 289}, {"漫漫 278", 277},
      {"盼盼 289", 289}, {"DMC 常用色", 50}, {"BrickLink 常用色", 43}, {"MARD 221 · 通用", 221}};
  for (const auto& [key, count] : distinct) {
    std::set<std::string> hexes;
    for (const auto& s : table(key)) hexes.insert(s.hex);
    EXPECT_EQ(hexes.size(), count) << key;
  }
}

TEST(Tables, StatedEqualities) {
  const Palette& m221 = table("MARD 221");
  const Palette& m291 = table("MARD 291");
  const Palette& general = table("MARD 221 · 通用");
  // Compares by position, so the first 221 swatches of MARD 291 must be MARD 221 in the same
  // order. Both other tables must be at least as long as m221 for these indexes to hold.
  for (size_t i = 0; i < m221.size(); ++i) {
    EXPECT_EQ(m291[i].code, m221[i].code);
    EXPECT_EQ(m291[i].hex, m221[i].hex) << m221[i].code;
    EXPECT_EQ(general[i].code, m221[i].code);
  }
  std::set<std::string> agree;
  for (size_t i = 0; i < m221.size(); ++i)
    if (m221[i].hex == general[i].hex) agree.insert(m221[i].code);
  // Set equality works both ways: a fifth agreeing code fails just as a lost one does.
  EXPECT_EQ(agree, (std::set<std::string>{"B25", "C1", "G15", "H21"}));
  // With the agreement above, these values hold for the general table as well.
  EXPECT_EQ(hexOf("MARD 221", "B25"), "#4E846D");
  EXPECT_EQ(hexOf("MARD 221", "C1"), "#E8FFE7");
  EXPECT_EQ(hexOf("MARD 221", "G15"), "#FCF9E0");
  EXPECT_EQ(hexOf("MARD 221", "H21"), "#FFFBE1");
}

