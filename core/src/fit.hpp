// The pieces of palette fitting, shared by its files and its tests.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "run.hpp"

namespace tovel {

// The loss from the differences source minus swatch. Every loss of fitting is this sum in this order,
// whether one at a time or many side by side.
inline double lossOfDifferences(double dr, double dg, double db, double dL, double dA, double dB) {
  return std::fabs(dr) + std::fabs(dg) + std::fabs(db) + 0.004 * (dr * dr + dg * dg + db * db) +
         2400 * (dL * dL + dA * dA + dB * dB);
}

// The loss of showing a source colour (r, g, b and its Oklab L, A, B) as a swatch: L1 and a little L2
// in RGB, plus squared Oklab distance scaled by 2400 to the size of the RGB terms.
inline double sourceLoss(double r, double g, double b, double L, double A, double B,
                         const std::array<int, 3>& srgb, const Lab& slab) {
  return lossOfDifferences(r - srgb[0], g - srgb[1], b - srgb[2], L - slab.L, A - slab.a, B - slab.b);
}

// Losses of one colour against many swatches are measured side by side, in whole groups of this many.
constexpr size_t kLanes = 8;

// Swatch colours channel by channel (R, G, B, then Oklab L, a, b), each channel `stride` values long:
// the listed swatches in their order, then padding far from every colour up to a whole group of lanes
// and at least `spare` more.
struct SwatchChannels {
  size_t stride = 0;
  std::vector<double> values;
  SwatchChannels(const Run& run, const std::vector<int>& ids, size_t spare = 0)
      : stride((ids.size() + spare + kLanes - 1) / kLanes * kLanes), values(6 * stride, 1e6) {
    for (size_t k = 0; k < ids.size(); ++k) {
      const std::array<int, 3>& q = run.rgb[ids[k]];
      const Lab& l = run.labs[ids[k]];
      const double colour[6] = {double(q[0]), double(q[1]), double(q[2]), l.L, l.a, l.b};
      for (int ch = 0; ch < 6; ++ch) values[ch * stride + k] = colour[ch];
    }
  }
};

// The loop of measureLosses, each channel its own array so that the compiler may take lanes together.
template <class T, class Finish>
void measureLossesOf(const double (&s)[6], const double* __restrict r, const double* __restrict g,
                     const double* __restrict b, const double* __restrict L, const double* __restrict A,
                     const double* __restrict B, size_t n, T* __restrict out, Finish finish) {
  for (size_t a = 0; a < n; a += kLanes)
    for (size_t j = 0; j < kLanes; ++j)
      out[a + j] = finish(lossOfDifferences(s[0] - r[a + j], s[1] - g[a + j], s[2] - b[a + j], s[3] - L[a + j],
                                            s[4] - A[a + j], s[5] - B[a + j]));
}

// out[j] = finish(loss of the source colour against swatch j) for `groups` whole groups of lanes from
// swatch `first` on. Each lane is the same sum in the same order as a single loss.
template <class T, class Finish>
void measureLosses(const double (&source)[6], const SwatchChannels& swatches, size_t first, size_t groups,
                   T* out, Finish finish) {
  const double* q = swatches.values.data() + first;
  const size_t stride = swatches.stride;
  measureLossesOf(source, q, q + stride, q + 2 * stride, q + 3 * stride, q + 4 * stride, q + 5 * stride,
                  groups * kLanes, out + first, finish);
}

// The strength the selection penalty, the sweeps and the transition tones use at this colour level.
double levelStrength(const Request& req);

// Marks the small high-contrast ink and light accents of the anime look (1 = protected) and smooths
// skin in buf, reading a copy of buf taken at the start.
std::vector<uint8_t> animeMask(std::vector<float>& buf, int n, const Run& run);

// The opaque cells' adjusted colours, stored as 32-bit floats. Cells may share an entry when their
// working colours are bit-for-bit the same (and so every result computed from it).
struct CellColours {
  struct Colour {
    float v[6];  // adjusted R, G, B, then Oklab L, a, b
  };
  std::vector<int32_t> of;  // per cell: index into colours, -1 for a cell that is not opaque
  std::vector<Colour> colours;
  // Per colour, once the cells are assigned: the swatch it was given and the loss against it.
  std::vector<int16_t> assigned;
  std::vector<double> assignedLoss;
};

// Cube root estimates within 1e-14 relative for normal positive x, NaN for every other x (0 included);
// not bit-exact, so only ever used under a bound. x = f 2^(3q + r) with f in [1, 2) and r in 0..2:
// z ~ 1 / cbrt(f 2^r) from a quintic in f within 7e-6, refined by two Newton steps (each squares the
// error), then cbrt(m) = m z^2, scaled by 2^q. The split of the exponent is looked up and nothing
// branches or divides, so the three roots of a colour overlap.
class CubeRoots {
 public:
  CubeRoots();
  double operator()(double x) const {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    const Split& e = split_[u >> 52];
    u = (u & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double f;
    std::memcpy(&f, &u, sizeof f);
    double m = f * e.pow2r;
    double s = f - 1;
    double z = (((((-0.016511679091267897 * s + 0.06969116892573822) * s - 0.14263269497293185) * s +
                  0.21598773063419824) * s - 0.33283079036373026) * s + 0.9999931045010116) * e.invCbrtPow2r;
    z = z * (4 - m * z * z * z) * (1.0 / 3);
    z = z * (4 - m * z * z * z) * (1.0 / 3);
    return m * z * z * e.scale;
  }

 private:
  struct Split {
    double pow2r, invCbrtPow2r, scale;  // 2^r, 2^(-r/3), 2^q; scale NaN outside the normal positive range
  };
  std::vector<Split> split_;  // by sign and exponent bits
};

// Fills the stored colours of every cell that is opaque in buf.
CellColours storeCellColours(const Run& run);

// The loss of a stored cell colour against swatch id.
inline double colourLoss(const Run& run, const CellColours::Colour& c, int id) {
  return sourceLoss(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], run.rgb[id], run.labs[id]);
}

// error(i, id): the loss of cell i's stored colour against swatch id (the assignment's own value when
// id is the swatch the colour was assigned: the same sum in the same order).
struct CellError {
  const Run& run;
  const CellColours& cells;
  double operator()(int i, int id) const {
    int32_t u = cells.of[i];
    if (!cells.assigned.empty() && cells.assigned[u] == id) return cells.assignedLoss[u];
    return colourLoss(run, cells.colours[u], id);
  }
};

// The colour-reduced histogram samples: mean colour, its Oklab and its weight, in order of first bin use.
struct Samples {
  std::vector<std::array<double, 3>> rgb;
  std::vector<Lab> lab;
  std::vector<double> weight;
  size_t size() const { return weight.size(); }
};

Samples histogramSamples(const Run& run, const CellColours& cells, const std::vector<uint8_t>& mask);

// The swatches to draw with, as palette indices in their final order: greedy selection charged a
// penalty per colour, then the discrete Lloyd refinement.
std::vector<int> chooseSwatches(const Run& run, const Samples& samples, const std::vector<int>& allow,
                                double levelStrength);

// Each opaque cell takes the chosen swatch with the least error, the first in chosen order on ties;
// records each colour's swatch and loss in cells.
Grid assignCells(const Run& run, CellColours& cells, const std::vector<int>& chosen);

// The boundary sweeps and the transition tones; both skip masked cells.
void sweepBoundaries(Grid& grid, const Run& run, const CellColours& cells, const CellError& error,
                     const std::vector<uint8_t>& mask, double levelStrength);
void resolveTransitionTones(Grid& grid, const Run& run, const CellError& error,
                            const std::vector<uint8_t>& mask, double levelStrength);

// Merges connected islands of at most four cells into a bordering swatch when that pays; mask may be
// empty (no cell protected).
void simplifyIslands(Grid& grid, const Run& run, const CellError& error, const std::vector<uint8_t>& mask);

}  // namespace tovel
