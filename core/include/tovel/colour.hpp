// Colour tables and the colour model: sRGB to Oklab and nearest-colour mapping. The tables' names,
// families and crafts are the page's (web/studio/colours.js).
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

}  // namespace tovel
