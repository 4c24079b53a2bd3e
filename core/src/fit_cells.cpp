// The cells' stored colours and the histogram samples.
#include <algorithm>
#include <cstring>
#include <limits>

#include "fit.hpp"
#include "oklab.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

bool opaque(const std::vector<float>& buf, int i) { return buf[4 * size_t(i) + 3] >= opaqueAlpha; }

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

double fromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

bool wholeByte(float f) { return f >= 0 && f <= 255 && f == static_cast<float>(static_cast<int>(f)); }

// Adjusted channel values, with adj and the sRGB decoding of whole byte values of buf looked up (the
// same functions, evaluated once per byte value instead of once per cell).
class Adjuster {
 public:
  explicit Adjuster(const Run& run) : run_(run) {
    for (int v = 0; v < 256; ++v) {
      adj_[v] = run.adj(v);
      linear_[v] = srgbDecode(adj_[v]);
    }
  }
  // The adjusted R, G, B of px.
  void adjust(const float* px, double& r, double& g, double& b) const {
    if (wholeByte(px[0]) && wholeByte(px[1]) && wholeByte(px[2])) {
      r = adj_[static_cast<int>(px[0])], g = adj_[static_cast<int>(px[1])], b = adj_[static_cast<int>(px[2])];
    } else {
      r = run_.adj(px[0]), g = run_.adj(px[1]), b = run_.adj(px[2]);
    }
  }
  // The adjusted R, G, B of px and their sRGB decoding.
  void adjustAndDecode(const float* px, double out[3], double linear[3]) const {
    if (wholeByte(px[0]) && wholeByte(px[1]) && wholeByte(px[2])) {
      for (int k = 0; k < 3; ++k) {
        int v = static_cast<int>(px[k]);
        out[k] = adj_[v];
        linear[k] = linear_[v];
      }
    } else {
      for (int k = 0; k < 3; ++k) {
        out[k] = run_.adj(px[k]);
        linear[k] = srgbDecode(out[k]);
      }
    }
  }

 private:
  const Run& run_;
  double adj_[256];
  double linear_[256];
};

// The cell's six stored values. The Oklab values are only kept as 32-bit floats, so cube root
// estimates within 1e-14 settle them unless one lies too close to a rounding boundary of the float
// store; then the exact conversion decides.
CellColours::Colour storedColour(const Adjuster& adjuster, const CubeRoots& cbrt, const float* px, double c[3]) {
  double linear[3];
  adjuster.adjustAndDecode(px, c, linear);
  CellColours::Colour out{{storeF32(c[0]), storeF32(c[1]), storeF32(c[2]), 0, 0, 0}};
  double r = linear[0], g = linear[1], b = linear[2];
  // The same sums as labFromLinear, with estimated cube roots.
  double lms[3] = {0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b,
                   0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b,
                   0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b};
  double root[3] = {cbrt(lms[0]), cbrt(lms[1]), cbrt(lms[2])};  // NaN for a zero sum: black
  double largest = std::max(root[0], std::max(root[1], root[2]));
  // Each root is within 1e-14 of the real cube root and the exact one within half an ulp of it; the
  // rows of the second matrix sum to at most 4.86 in absolute value. A NaN root settles nothing.
  double eps = 4.9 * (2e-14 * largest) * 2 + 1e-15;
  double v[3] = {0.2104542553 * root[0] + 0.793617785 * root[1] + -0.0040720468 * root[2],
                 1.9779984951 * root[0] + -2.428592205 * root[1] + 0.4505937099 * root[2],
                 0.0259040371 * root[0] + 0.7827717662 * root[1] + -0.808675766 * root[2]};
  bool settled = true;
  for (int k = 0; k < 3; ++k) {
    float lo = storeF32(v[k] - eps), hi = storeF32(v[k] + eps);
    settled = settled && lo == hi;
    out.v[3 + k] = lo;
  }
  if (settled) return out;
  Lab exact = labFromLinear(r, g, b);  // = lab(c[0], c[1], c[2])
  out.v[3] = storeF32(exact.L);
  out.v[4] = storeF32(exact.a);
  out.v[5] = storeF32(exact.b);
  return out;
}

}  // namespace

CubeRoots::CubeRoots() : split_(4096) {
  static constexpr double kInvCbrtPow2[3] = {1.0, 0.7937005259840998, 0.6299605249474366};
  for (int bits = 0; bits < 4096; ++bits) {
    int e = (bits & 0x7FF) - 1023;
    if (bits >= 0x800 || e <= -1000 || e >= 1000) {
      split_[bits] = {1, 1, std::numeric_limits<double>::quiet_NaN()};
      continue;
    }
    int r = (e + 3000) % 3, q = (e - r) / 3;
    split_[bits] = {double(1 << r), kInvCbrtPow2[r], fromBits(uint64_t(q + 1023) << 52)};
  }
}

// Cells whose working colour equals (bit for bit) that of the cell to the left or above share its entry:
// flat areas cost one colour conversion, and a noisy photo pays nothing for the look-up.
CellColours storeCellColours(const Run& run) {
  CellColours cells;
  const Adjuster adjuster(run);
  const CubeRoots cbrt;
  cells.of.assign(run.n, -1);
  cells.colours.reserve(run.n);  // room never written costs nothing; growing would copy
  double c[3];
  const std::vector<float>& buf = run.buf;
  auto same = [&](size_t i, size_t j) {
    const float* p = &buf[4 * i];
    const float* q = &buf[4 * j];
    return bitsOf(p[0]) == bitsOf(q[0]) && bitsOf(p[1]) == bitsOf(q[1]) && bitsOf(p[2]) == bitsOf(q[2]);
  };
  for (int i = 0, x = 0; i < run.n; ++i, x = x + 1 == run.w ? 0 : x + 1) {
    if (!opaque(buf, i)) continue;
    if (x != 0 && cells.of[i - 1] >= 0 && same(i, i - 1)) {
      cells.of[i] = cells.of[i - 1];
      continue;
    }
    if (i >= run.w && cells.of[i - run.w] >= 0 && same(i, i - run.w)) {
      cells.of[i] = cells.of[i - run.w];
      continue;
    }
    cells.of[i] = int32_t(cells.colours.size());
    cells.colours.push_back(storedColour(adjuster, cbrt, &buf[4 * size_t(i)], c));
  }
  return cells;
}

Samples histogramSamples(const Run& run, const CellColours& cells, const std::vector<uint8_t>& mask) {
  struct Bin {
    double r = 0, g = 0, b = 0, weight = 0;
  };
  std::vector<Bin> bins(4096);
  std::vector<int> used;  // bin keys in order of first use
  const Adjuster adjuster(run);
  // Without brightness and contrast, adj gives a 32-bit value back (clamped), so the stored copy is exact.
  const bool plain = run.req.contrast == 0 && run.req.bright == 0;
  for (int i = 0; i < run.n; ++i) {
    if (cells.of[i] < 0) continue;
    // The sums take the unrounded adjusted values, not their 32-bit copies.
    double r, g, b;
    if (plain) {
      const float* v = cells.colours[cells.of[i]].v;
      r = v[0], g = v[1], b = v[2];
    } else {
      adjuster.adjust(&run.buf[4 * size_t(i)], r, g, b);
    }
    int key = (int(r) >> 4) * 256 + (int(g) >> 4) * 16 + (int(b) >> 4);
    double weight = !mask.empty() && mask[i] ? 3 : 1;
    Bin& bin = bins[key];
    if (bin.weight == 0) used.push_back(key);
    bin.r += r * weight;
    bin.g += g * weight;
    bin.b += b * weight;
    bin.weight += weight;
  }
  Samples s;
  for (int key : used) {
    const Bin& bin = bins[key];
    std::array<double, 3> mean{bin.r / bin.weight, bin.g / bin.weight, bin.b / bin.weight};
    s.rgb.push_back(mean);
    s.lab.push_back(lab(mean[0], mean[1], mean[2]));
    s.weight.push_back(bin.weight);
  }
  return s;
}

}  // namespace tovel
