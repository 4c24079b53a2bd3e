// The first problem of a request or of the sampling functions' arguments, as one line of text.
#include "tovel/request_check.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace tovel {

namespace {

// Counts are 64-bit so that the byte total worked out in areaProblem arrives whole even where
// size_t has 32 bits.
std::string sizeProblem(const char* name, uint64_t have, uint64_t want, const char* unit) {
  return "`" + std::string(name) + "` must hold " + std::to_string(want) + " " + unit + ", not " +
         std::to_string(have);
}

// Split from paletteProblem so that shapeProblem can limit the palette's size without parsing its
// colours. An empty string means no problem, as in every check here.
std::string paletteLengthProblem(const Palette& palette, const std::string& name) {
  if (palette.size() > maxPaletteSize)
    return "`" + name + "` has more than " + std::to_string(maxPaletteSize) + " colours";
  return "";
}

}  // namespace

// The length is checked first, so an oversized palette is refused before any colour is parsed. The
// message names the first bad entry by its zero-based index.
std::string paletteProblem(const Palette& palette, const std::string& name) {
  std::string bad = paletteLengthProblem(palette, name);
  if (!bad.empty()) return bad;
  // Only receives parseHex's output; the check uses nothing but its success or failure.
  std::array<int, 3> rgb{};
  for (size_t i = 0; i < palette.size(); ++i)
    if (!parseHex(palette[i].hex, rgb))
      return "`" + name + "[" + std::to_string(i) + "]` colour is not of the form #RRGGBB";
  return "";
}

namespace {

// The checks of requestProblem in their order; `whole` false leaves out those the engine copes with
// (colours that do not parse, allow out of order, a negative cap).
std::string problem(const Request& r, bool whole) {
  // The sides are checked before they are multiplied: a negative one would become a huge size_t.
  // The 500 is written into the text, so it has to change together with maxSide.
  if (r.w < 1 || r.w > maxSide) return "`w` must be from 1 to 500";
  if (r.h < 1 || r.h > maxSide) return "`h` must be from 1 to 500";
  const size_t cells = static_cast<size_t>(r.w) * r.h;
  if (r.data.size() != cells * 4) return sizeProblem("data", r.data.size(), cells * 4, "bytes (w*h*4)");
  // Coverage and strokes are optional: an empty vector means not given, and otherwise the size
  // must match exactly. A 10 x 10 grid needs 400 coverage bytes but 100 stroke bytes.
  if (!r.coverage.empty() && r.coverage.size() != cells * 4)
    return sizeProblem("coverage", r.coverage.size(), cells * 4, "bytes (w*h*4)");
  if (!r.strokes.empty() && r.strokes.size() != cells)
    return sizeProblem("strokes", r.strokes.size(), cells, "bytes (w*h)");
  std::string bad = whole ? paletteProblem(r.palette, "palette") : paletteLengthProblem(r.palette, "palette");
  if (!bad.empty()) return bad;
  // An empty allow list passes. The range test runs in both modes because passes such as pickGrey
  // index run.rgb with these values directly.
  for (size_t k = 0; k < r.allow.size(); ++k) {
    const int index = r.allow[k];
    if (index < 0 || static_cast<size_t>(index) >= r.palette.size())
      return "`allow[" + std::to_string(k) + "]` = " + std::to_string(index) + " is outside the palette (" +
             std::to_string(r.palette.size()) + " colours)";
    // Comparing with the previous entry alone proves the whole list strictly ascending: {0, 2, 2}
    // is reported at allow[2].
    if (whole && k > 0 && index <= r.allow[k - 1])
      return "`allow` must be in ascending order without repeats (at `allow[" + std::to_string(k) + "]`)";
  }
  if (whole && r.maxColors < 0) return "`maxColors` must not be negative";
  const struct {
    const char* name;
    double value;
  } numbers[] = {{"strength", r.strength}, {"tolerance", r.tolerance}, {"contrast", r.contrast},
                 {"bright", r.bright}};
  // Needed in both modes: a NaN contrast would pass through the clamp in Run::adj, since both of
  // its comparisons are false for NaN.
  for (const auto& n : numbers)
    if (!std::isfinite(n.value)) return "`" + std::string(n.name) + "` must be a finite number";
  return "";
}

}  // namespace

std::string requestProblem(const Request& r) { return problem(r, true); }

std::string shapeProblem(const Request& r) { return problem(r, false); }

std::string areaProblem(size_t dataSize, int width, int height, int w, int h) {
  if (width < 1 || width > maxPictureSide) return "`width` must be from 1 to " + std::to_string(maxPictureSide);
  if (height < 1 || height > maxPictureSide) return "`height` must be from 1 to " + std::to_string(maxPictureSide);
  if (w < 1 || w > maxSide) return "`w` must be from 1 to 500";
  if (h < 1 || h > maxSide) return "`h` must be from 1 to 500";
  // In 64 bits: with 32-bit sizes (the WebAssembly build) two large sides would wrap around.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  if (dataSize != bytes) return sizeProblem("data", dataSize, bytes, "bytes (width*height*4)");
  return "";
}

// Unlike in a request, strokes may not be empty here, because sampleStrokes reads its coverage
// from it and then overwrites it with the stroke map.
std::string strokesProblem(size_t outSize, size_t meansSize, size_t strokesSize, int w, int h) {
  if (w < 1 || w > maxSide) return "`w` must be from 1 to 500";
  if (h < 1 || h > maxSide) return "`h` must be from 1 to 500";
  const size_t cells = static_cast<size_t>(w) * h;
  if (outSize != cells * 4) return sizeProblem("out", outSize, cells * 4, "bytes (w*h*4)");
  if (meansSize != cells * 4) return sizeProblem("means", meansSize, cells * 4, "bytes (w*h*4)");
  if (strokesSize != cells) return sizeProblem("strokes", strokesSize, cells, "bytes (w*h)");
  return "";
}

}  // namespace tovel
