// The two halves of the sRGB to Oklab conversion, for callers that tabulate the decoding.
#pragma once
#include "tovel/colour.hpp"

namespace tovel {

// sRGB transfer function: a channel value on the 0-255 scale to linear light.
double srgbDecode(double v);

// Linear-light sRGB to Oklab.
Lab labFromLinear(double r, double g, double b);

}  // namespace tovel
