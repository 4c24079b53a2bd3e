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

// Reads "#RRGGBB" as three bytes; false when the text is not of that form.
bool parseHex(std::string_view hex, std::array<int, 3>& rgb);

// sRGB channel values on the 0-255 scale (not necessarily integers) to Oklab.
Lab lab(double r, double g, double b);

// For each swatch of `from`, the index of the nearest swatch of `to` by squared Oklab distance;
// the lowest index wins ties. `to` must not be empty.
std::vector<int> nearest(const Palette& from, const Palette& to);

// The eight built-in tables in their stored order.
const std::vector<std::pair<std::string, Palette>>& builtinTables();
// The table with that key, or nullptr.
const Palette* builtinTable(std::string_view key);

inline constexpr std::string_view standard221 = "MARD 221 \u00b7 \u901a\u7528";
std::string stockBrand(std::string_view key);
std::string paletteName(std::string_view key);

}  // namespace tovel
