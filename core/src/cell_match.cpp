// Cell colour reading and the cached, estimate-first nearest search of the direct route.
#include "cell_match.hpp"

#include <cmath>
#include <cstring>

#include "detmath.hpp"
#include "oklab.hpp"

namespace tovel {

namespace {

bool wholeByte(float f) { return f >= 0 && f <= 255 && f == static_cast<float>(static_cast<int>(f)); }

constexpr double kDecodeStep = 0.25;  // lattice of the decoding estimate, in channel units

}  // namespace

namespace {

inline double cbrtEstimate(double x) {
  if (!(x > 2.2250738585072014e-308)) {  // zero, subnormal or negative: the rare slow way
    if (x == 0) return 0;
    return x < 0 ? -detCbrt(-x) : detCbrt(x);
  }
  // x = f 2^e with f in [1, 2) and m = f 2^(e mod 3); z ~ m^(-1/3) from a quintic in f (within 7e-6),
  // two Newton steps (each squares the error), and cbrt(m) = m z^2.
  static constexpr double kInvCbrtPow2[3] = {1.0, 0.7937005259840998, 0.6299605249474366};
  uint64_t u;
  std::memcpy(&u, &x, 8);
  int e = static_cast<int>(u >> 52) - 1023 + 1023 * 3;  // made positive so that / and % are plain
  uint64_t fu = (u & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  double f;
  std::memcpy(&f, &fu, 8);
  int q = e / 3, r = e - 3 * q;
  q -= 1023;
  double m = f * static_cast<double>(1 << r);
  double s = f - 1;
  double z = (((((-0.016511679091286462 * s + 0.06969116892578532) * s - 0.14263269497297468) * s +
                0.21598773063421478) * s - 0.3328307903637326) * s + 0.9999931045010115) * kInvCbrtPow2[r];
  z = z * (4 - m * z * z * z) * (1.0 / 3);
  z = z * (4 - m * z * z * z) * (1.0 / 3);
  uint64_t pu = static_cast<uint64_t>(q + 1023) << 52;  // 2^q, normal for every double x
  double p;
  std::memcpy(&p, &pu, 8);
  return m * z * z * p;
}

}  // namespace

double approxCbrt(double x) { return cbrtEstimate(x); }

CellMatcher::CellMatcher(const Run& run, const std::vector<int>& ids, bool photo)
    : run_(run), search_(run.labs, run.rgb, ids, photo) {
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
  double lms[3] = {0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b,
                   0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b,
                   0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b};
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
  return {0.2104542553 * root[0] + 0.793617785 * root[1] + -0.0040720468 * root[2],
          1.9779984951 * root[0] + -2.428592205 * root[1] + 0.4505937099 * root[2],
          0.0259040371 * root[0] + 0.7827717662 * root[1] + -0.808675766 * root[2]};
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
  double eps;
  Lab approx = approxLab(px, col, bytes, eps);
  int id = eps >= 0 ? search_.nearestApprox(approx, eps, col) : -2;
  if (id == -2) id = search_.nearest(exactLab(px, col, bytes), col);
  if (slot) *slot |= static_cast<uint32_t>(id);
  return id;
}

}  // namespace tovel
