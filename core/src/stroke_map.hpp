// Lightness of the pass source and the depth of the dark line each cell forms (its ridge).
#pragma once
#include <cstdint>
#include <vector>

#include "run.hpp"

namespace tovel {

struct StrokeMap {
  std::vector<float> light;    // 0.3 R + 0.6 G + 0.1 B of the adjusted source, per cell
  std::vector<uint8_t> ridge;  // 0, or how much darker than both sides along its deepest axis (32-255)
};

// Reads the grid only to know which cells are empty.
StrokeMap strokeMap(const Grid& grid, const Run& run);

}  // namespace tovel
