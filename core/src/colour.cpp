// sRGB to Oklab, nearest-colour mapping, and the look-up of the built-in tables.
#include <limits>

#include "detmath.hpp"
#include "oklab.hpp"
#include "tovel/colour.hpp"

namespace tovel {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An unreadable hex is taken as black, so each swatch still yields one Lab and positions in
// nearest stay aligned with the palette.
Lab swatchLab(const Swatch& s) {
  std::array<int, 3> c{0, 0, 0};
  if (!parseHex(s.hex, c)) c = {0, 0, 0};
  return lab(c[0], c[1], c[2]);
}

}  // namespace

// Needs '#' and exactly six digits of either case: "#fF8000" gives 255, 128, 0, while "#f80" fails
// on length. rgb is written only after all three pairs parse, so a failure leaves the caller's
// value untouched.
bool parseHex(std::string_view hex, std::array<int, 3>& rgb) {
  if (hex.size() != 7 || hex[0] != '#') return false;
  std::array<int, 3> out{};
  for (int k = 0; k < 3; ++k) {
    int hi = hexDigit(hex[1 + 2 * k]), lo = hexDigit(hex[2 + 2 * k]);
    if (hi < 0 || lo < 0) return false;
    out[k] = hi * 16 + lo;
  }
  rgb = out;
  return true;
}

double srgbDecode(double v) {
  double x = v / 255;
  if (x <= 0.04045) return x / 12.92;
  return detPow((x + 0.055) / 1.055, 2.4);
}

Lab labFromLinear(double r, double g, double b) {
  double l = applyRow(kLinearToLms[0], r, g, b), m = applyRow(kLinearToLms[1], r, g, b), s = applyRow(kLinearToLms[2], r, g, b);
  double l_ = detCbrt(l), m_ = detCbrt(m), s_ = detCbrt(s);
  return {applyRow(kRootsToLab[0], l_, m_, s_), applyRow(kRootsToLab[1], l_, m_, s_), applyRow(kRootsToLab[2], l_, m_, s_)};
}

Lab lab(double r, double g, double b) {
  return labFromLinear(srgbDecode(r), srgbDecode(g), srgbDecode(b));
}

// Returns one index into `to` for each swatch of `from`, in order. The strict comparison gives
// ties to the earlier target; an empty `to` leaves every entry 0.
std::vector<int> nearest(const Palette& from, const Palette& to) {
  std::vector<Lab> targets;
  targets.reserve(to.size());
  for (const Swatch& s : to) targets.push_back(swatchLab(s));
  std::vector<int> out;
  out.reserve(from.size());
  for (const Swatch& s : from) {
    Lab c = swatchLab(s);
    double best = std::numeric_limits<double>::infinity();
    int index = 0;
    for (size_t j = 0; j < targets.size(); ++j) {
      double dL = c.L - targets[j].L, da = c.a - targets[j].a, db = c.b - targets[j].b;
      double d = dL * dL + da * da + db * db;
      if (d < best) {
        best = d;
        index = static_cast<int>(j);
      }
    }
    out.push_back(index);
  }
  return out;
}

// Binding by reference makes the returned pointer refer to the table entry itself rather than to a
// copy that dies with the iteration. An unknown key gives nullptr.
const Palette* builtinTable(std::string_view key) {
  for (const auto& [k, p] : builtinTables())
    if (k == key) return &p;
  return nullptr;
}

}  // namespace tovel
