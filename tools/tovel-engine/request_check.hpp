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

}  // namespace tovel
