// The checks a conversion request must pass before it reaches the engine, which trusts its input.
// Shared by the command-line harness and the WebAssembly binding so both refuse the same requests.
#pragma once
#include <string>

#include "tovel/engine.hpp"

namespace tovel {

inline constexpr int maxSide = 500;
// Cells are signed 16-bit palette indices.
inline constexpr size_t maxPaletteSize = 32767;

// The first problem of the request as one line of text, or empty when the engine may run it.
std::string requestProblem(const Request& request);

// The first problem of a palette (a swatch colour that is not "#RRGGBB"), or empty. `name` names the
// list in the message.
std::string paletteProblem(const Palette& palette, const std::string& name);

// The largest side of a source picture for areaGrid; its bytes must fit in memory long before this.
inline constexpr int maxPictureSide = 1 << 24;

// The first problem of areaGrid's arguments (data.size() == dataSize), or empty.
std::string areaProblem(size_t dataSize, int width, int height, int w, int h);

// The first problem of sampleStrokes' arguments, by their sizes, or empty.
std::string strokesProblem(size_t outSize, size_t meansSize, size_t strokesSize, int w, int h);

}  // namespace tovel
