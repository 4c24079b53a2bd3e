// The two pre-passes of a conversion, both on the working image.
#pragma once
#include "run.hpp"

namespace tovel {

// Empties (alpha 0 in buf) the background connected to the corners whose data colours match.
void removeBackground(Run& run);

// "face" smooths each cell toward its similar neighbours, "pet" pushes it away from them.
void profilePass(Run& run);

// RGB distance of the data colours of cells i and j.
double rgbDistance(const std::vector<uint8_t>& data, int i, int j);

}  // namespace tovel
