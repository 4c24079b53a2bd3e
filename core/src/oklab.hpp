// The two halves of the sRGB to Oklab conversion, for callers that tabulate the decoding.
#pragma once
#include "tovel/colour.hpp"

namespace tovel {

// Oklab's published matrices: linear sRGB to LMS (every entry positive), and the cube roots of LMS to
// L, a, b. Each row is applied as m[0] * x + m[1] * y + m[2] * z, in that order.
inline constexpr double kLinearToLms[3][3] = {{0.4122214708, 0.5363325363, 0.0514459929},
                                              {0.2119034982, 0.6806995451, 0.1073969566},
                                              {0.0883024619, 0.2817188376, 0.6299787005}};
inline constexpr double kRootsToLab[3][3] = {{0.2104542553, 0.793617785, -0.0040720468},
                                             {1.9779984951, -2.428592205, 0.4505937099},
                                             {0.0259040371, 0.7827717662, -0.808675766}};

// One row of a matrix applied in the order above.
inline double applyRow(const double (&m)[3], double x, double y, double z) { return m[0] * x + m[1] * y + m[2] * z; }

// sRGB transfer function: a channel value on the 0-255 scale to linear light.
double srgbDecode(double v);

// Linear-light sRGB to Oklab.
Lab labFromLinear(double r, double g, double b);

}  // namespace tovel
