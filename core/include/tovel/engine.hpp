// The conversion engine: a picture reduced to w x h cells becomes a grid of palette indices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/colour.hpp"

namespace tovel {

// Background removal's tolerance when a request gives none, an RGB distance.
inline constexpr double defaultTolerance = 43;

// One conversion request. Absent texts are empty, absent lists are empty, absent flags false.
struct Request {
  std::string method;       // "cartoon", "photo", "strong", "raw"
  bool anime = false;
  std::vector<uint8_t> strokes;   // one byte per cell, or empty
  std::vector<uint8_t> coverage;  // RGBA per cell, or empty
  std::string difficulty;   // "", "easy", "detail"
  bool protect = false;
  double strength = 0;
  int maxColors = 0;        // 0 = no cap
  std::string profile;      // "", "face", "pet"
  double tolerance = defaultTolerance;
  int w = 0, h = 0;
  std::vector<uint8_t> data;  // RGBA, w*h*4 bytes
  Palette palette;
  std::vector<int> allow;     // ascending indices into palette
  std::string dither;         // "", "fs", "at"
  double contrast = 0;
  double bright = 0;
  bool remove = false;
  bool clean = false;
};

// Row-major cells, -1 for empty, else a member of (the possibly narrowed) allow. Throws
// std::invalid_argument with shapeProblem's text (tovel/request_check.hpp) for a malformed request.
std::vector<int16_t> convert(const Request& request);

// A picture reduced to cells by exact area integration.
struct AreaResult {
  std::vector<uint8_t> means;     // RGBA per cell, alpha-weighted colour means and the mean alpha
  std::vector<uint8_t> coverage;  // dark-ink share per cell, 0-255; empty when not asked for
};

// Reduces a width x height RGBA picture to w x h cells; measures dark coverage when `strokes` is true.
// Throws std::invalid_argument with areaProblem's text when a size is out of range or data is not
// width*height*4 bytes.
AreaResult areaGrid(const std::vector<uint8_t>& data, int width, int height, int w, int h, bool strokes);

// Finds thin dark strokes from the dark coverage and darkens their cells in `out` (RGBA per cell).
// `means` is areaGrid's result for the same w x h; `strokes` holds the coverage on entry and the
// 0/1 stroke map on return. Throws std::invalid_argument with strokesProblem's text when a size does
// not match w x h.
void sampleStrokes(std::vector<uint8_t>& out, const std::vector<uint8_t>& means,
                   std::vector<uint8_t>& strokes, int w, int h);

}  // namespace tovel
