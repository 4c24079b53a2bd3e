// Cell colour reading and the cached, estimate-first nearest search of the direct route.
#include "cell_match.hpp"

#include <cmath>
#include <cstring>

#include "cbrt_estimate.hpp"
#include "detmath.hpp"
#include "oklab.hpp"

namespace tovel {

namespace {

bool wholeByte(float f) { return f >= 0 && f <= 255 && f == static_cast<float>(static_cast<int>(f)); }

constexpr double kDecodeStep = 0.25;  // lattice of the decoding estimate, in channel units

}  // namespace

double approxCbrt(double x) { return cbrtEstimate(x); }

CellMatcher::CellMatcher(const Run& run, const std::vector<int>& ids, bool photo)
    : run_(run), search_(run.labs, run.rgb, ids, photo, static_cast<size_t>(run.n)) {
  for (int v = 0; v < 256; ++v) {
    adj_[v] = run.adj(v);
    linear_[v] = srgbDecode(adj_[v]);
  }
  // Small enough to stay in cache: a flat picture has few colours, a photo-like one hardly repeats.
  size_t size = 256;
  while (size < static_cast<size_t>(run.n) && size < (1u << 14)) size *= 2;
  cache_.assign(size, 0);
}

void CellMatcher::adjusted(const float* px, double col[3], bool& bytes) const {
  bytes = wholeByte(px[0]) && wholeByte(px[1]) && wholeByte(px[2]);
  if (bytes) {
    for (int k = 0; k < 3; ++k) col[k] = adj_[static_cast<int>(px[k])];
  } else {
    for (int k = 0; k < 3; ++k) col[k] = run_.adj(px[k]);
  }
}

Lab CellMatcher::exactLab(const float* px, const double col[3], bool bytes) const {
  if (bytes)
    return labFromLinear(linear_[static_cast<int>(px[0])], linear_[static_cast<int>(px[1])],
                         linear_[static_cast<int>(px[2])]);
  return lab(col[0], col[1], col[2]);
}

// The sRGB decoding of v (0-255) to within 1e-12: exact on the linear toe, else cubic interpolation
// of the power curve on a quarter-unit lattice (the fourth derivative there stays below 1e-8).
double CellMatcher::approxDecode(double v) {
  if (v / 255 <= 0.04045) return srgbDecode(v);
  if (decodeTable_.empty()) {
    decodeTable_.resize(static_cast<size_t>(256 / kDecodeStep) + 4);
    for (size_t k = 0; k < decodeTable_.size(); ++k) {
      double x = (k * kDecodeStep) / 255;
      decodeTable_[k] = detPow((x + 0.055) / 1.055, 2.4);
    }
  }
  double u = v / kDecodeStep;
  int k = static_cast<int>(u) - 1;  // nodes k .. k+3 around u
  if (k < 0) k = 0;
  double t = u - k;  // in [1, 2) for inner intervals
  const double* y = &decodeTable_[k];
  // Lagrange cubic through nodes 0, 1, 2, 3 at t.
  double l0 = -(t - 1) * (t - 2) * (t - 3) / 6, l1 = t * (t - 2) * (t - 3) / 2;
  double l2 = -t * (t - 1) * (t - 3) / 2, l3 = t * (t - 1) * (t - 2) / 6;
  return y[0] * l0 + y[1] * l1 + y[2] * l2 + y[3] * l3;
}

Lab CellMatcher::approxLab(const float* px, const double col[3], bool bytes, double& eps) {
  double r, g, b, err;
  if (bytes) {
    r = linear_[static_cast<int>(px[0])];
    g = linear_[static_cast<int>(px[1])];
    b = linear_[static_cast<int>(px[2])];
    err = 0;
  } else {
    r = approxDecode(col[0]);
    g = approxDecode(col[1]);
    b = approxDecode(col[2]);
    err = 4e-12;  // the decoding's bound with room to spare
  }
  double lms[3] = {applyRow(kLinearToLms[0], r, g, b), applyRow(kLinearToLms[1], r, g, b), applyRow(kLinearToLms[2], r, g, b)};
  // The three roots first: independent, so they overlap in the processor.
  double root[3] = {cbrtEstimate(lms[0]), cbrtEstimate(lms[1]), cbrtEstimate(lms[2])};
  double rootErr = 0;
  for (int k = 0; k < 3; ++k) {
    // Cube root error: its own relative 1e-14, plus the input's error through the slope 1/(3 y^2) at
    // the low end of the input's range (unbounded near 0, where the estimate gives up).
    double e = 1e-14 * root[k] + 1e-300;
    if (err > 0) {
      // The input may be 2 err lower; for inputs above 1e-9 its root is then above 0.99 of this
      // root. Tinier inputs go the exact way.
      if (lms[k] <= 1e-9) {
        eps = -1;
        return {};
      }
      double y = 0.99 * root[k];
      e += 2 * err / (3 * y * y);
    }
    if (e > rootErr) rootErr = e;
  }
  eps = 4.9 * rootErr * 2 + 1e-15;  // row sums of the second matrix are at most 4.86
  return {applyRow(kRootsToLab[0], root[0], root[1], root[2]), applyRow(kRootsToLab[1], root[0], root[1], root[2]),
          applyRow(kRootsToLab[2], root[0], root[1], root[2])};
}

uint64_t* CellMatcher::find(uint32_t key) {
  uint64_t h = key * 0x9E3779B97F4A7C15ull;
  return &cache_[(h >> 40) & (cache_.size() - 1)];
}

int CellMatcher::match(const float* px, double col[3]) {
  bool bytes;
  adjusted(px, col, bytes);
  if (search_.empty()) return -1;
  uint64_t* slot = nullptr;
  if (bytes) {
    uint32_t key = static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | static_cast<uint32_t>(px[2]);
    slot = find(key);
    uint64_t tag = static_cast<uint64_t>(key) + 1;
    if ((*slot >> 32) == tag) return static_cast<int>(*slot & 0xFFFFFFFFu);
    *slot = tag << 32;  // one colour per slot, the latest wins
  }
  int id = search_.nearestOfColour(
      col, [&](double& eps) { return approxLab(px, col, bytes, eps); }, [&] { return exactLab(px, col, bytes); });
  if (slot) *slot |= static_cast<uint32_t>(id);
  return id;
}

}  // namespace tovel
