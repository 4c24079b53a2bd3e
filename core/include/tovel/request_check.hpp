// The contract of the engine's entry points: what a request, a palette and the sampling functions'
// arguments must satisfy. convert, areaGrid and sampleStrokes refuse what would make them read
// outside their inputs with these texts, and the command-line harness and the WebAssembly binding
// check the whole contract with the same functions before they call, so every caller refuses the
// same inputs with the same words.
#pragma once
#include <cstddef>
#include <string>

#include "tovel/engine.hpp"

namespace tovel {

inline constexpr int maxSide = 500;
// Cells are signed 16-bit palette indices.
inline constexpr size_t maxPaletteSize = 32767;

// The first problem of the request as one line of text, or empty when the engine may run it.
std::string requestProblem(const Request& request);

// The part of requestProblem that convert itself refuses: sides, the lengths of the lists, the
// palette's length, indices outside the palette and numbers that are not finite. Beyond it the engine
// reads a colour that is not "#RRGGBB" as black, follows allow in the order given and takes a
// negative cap as none.
std::string shapeProblem(const Request& request);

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
