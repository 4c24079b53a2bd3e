// Colour tables and the colour model: sRGB to Oklab and nearest-colour mapping.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel {

struct Lab {
  double L = 0, a = 0, b = 0;
};

// One colour of a table: the maker's code and "#RRGGBB" (either letter case).
struct Swatch {
  std::string code;
  std::string hex;
};
using Palette = std::vector<Swatch>;

// Reads "#RRGGBB" (either letter case) as three bytes; false when the text is not of that form.
bool parseHex(std::string_view hex, std::array<int, 3>& rgb);

// sRGB channel values on the 0-255 scale (not necessarily integers) to Oklab.
Lab lab(double r, double g, double b);

// For each swatch of `from`, the index of the nearest swatch of `to` by squared Oklab distance;
// the lowest index wins ties. `to` must not be empty. A hex text that does not parse reads as black.
std::vector<int> nearest(const Palette& from, const Palette& to);

// The eight built-in tables in their stored order.
const std::vector<std::pair<std::string, Palette>>& builtinTables();
// The table with that key, or nullptr.
const Palette* builtinTable(std::string_view key);

// The default table of new bead works.
inline constexpr std::string_view standard221 = "MARD 221 \u00b7 \u901a\u7528";
// The family key whose stock and progress a table shares.
std::string stockBrand(std::string_view key);
// The text shown for a table in the chooser.
std::string paletteName(std::string_view key);

// Crafts: 0 fuse beads, 1 cross-stitch, 2 crochet, 3 bricks.
inline constexpr int craftCount = 4;
// Measure word of each craft.
inline constexpr std::array<std::string_view, craftCount> numbers = {
    "\u9897", "\u9488", "\u9488", "\u5757"};  // 颗 针 针 块
// Material word of each craft.
inline constexpr std::array<std::string_view, craftCount> things = {
    "\u8c46\u5b50", "\u7ee3\u7ebf", "\u6bdb\u7ebf", "\u79ef\u6728"};  // 豆子 绣线 毛线 积木
// Whether a craft offers the table with that key (an unknown craft offers none).
bool craftOffers(int craft, std::string_view key);

}  // namespace tovel
