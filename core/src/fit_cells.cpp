// The cells' stored colours and the histogram samples.
#include <algorithm>
#include <cstring>
#include <limits>

#include "fit.hpp"
#include "oklab.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

bool opaque(const std::vector<float>& buf, int i) { return buf[4 * size_t(i) + 3] >= 110; }

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// lab of adjusted channel values, with the sRGB decoding of whole byte values looked up (the same
// function, evaluated once per byte value instead of once per cell).
class CellLab {
 public:
  CellLab() {
    for (int v = 0; v < 256; ++v) decoded_[v] = srgbDecode(v);
  }
  Lab operator()(double r, double g, double b) const {
    return labFromLinear(decode(r), decode(g), decode(b));
  }

 private:
  double decode(double v) const {
    int whole = static_cast<int>(v);
    return whole == v ? decoded_[whole] : srgbDecode(v);  // adj keeps v within 0-255
  }
  double decoded_[256];
};

}  // namespace

// Cells whose working colour equals (bit for bit) that of the cell to the left or above share its entry:
// flat areas cost one colour conversion, and a noisy photo pays nothing for the look-up.
CellColours storeCellColours(const Run& run) {
  CellColours cells;
  const CellLab cellLab;
  cells.of.assign(run.n, -1);
  const std::vector<float>& buf = run.buf;
  auto same = [&](size_t i, size_t j) {
    const float* p = &buf[4 * i];
    const float* q = &buf[4 * j];
    return bitsOf(p[0]) == bitsOf(q[0]) && bitsOf(p[1]) == bitsOf(q[1]) && bitsOf(p[2]) == bitsOf(q[2]);
  };
  for (int i = 0; i < run.n; ++i) {
    if (!opaque(buf, i)) continue;
    if (i % run.w != 0 && cells.of[i - 1] >= 0 && same(i, i - 1)) {
      cells.of[i] = cells.of[i - 1];
      continue;
    }
    if (i >= run.w && cells.of[i - run.w] >= 0 && same(i, i - run.w)) {
      cells.of[i] = cells.of[i - run.w];
      continue;
    }
    const float* px = &buf[4 * size_t(i)];
    double r = run.adj(px[0]), g = run.adj(px[1]), b = run.adj(px[2]);
    Lab c = cellLab(r, g, b);
    cells.colours.push_back({{storeF32(r), storeF32(g), storeF32(b), storeF32(c.L), storeF32(c.a),
                              storeF32(c.b)}});
    cells.of[i] = static_cast<int32_t>(cells.colours.size() - 1);
  }
  return cells;
}

Samples histogramSamples(const Run& run, const CellColours& cells, const std::vector<uint8_t>& mask) {
  struct Bin {
    double r = 0, g = 0, b = 0, weight = 0;
  };
  std::vector<Bin> bins(4096);
  std::vector<int> used;  // bin keys in order of first use
  const std::vector<float>& buf = run.buf;
  for (int i = 0; i < run.n; ++i) {
    if (cells.of[i] < 0) continue;
    const float* px = &buf[4 * size_t(i)];
    // The sums take the unrounded adjusted values, not their 32-bit copies.
    double r = run.adj(px[0]), g = run.adj(px[1]), b = run.adj(px[2]);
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
