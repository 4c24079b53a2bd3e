// Candidate lists per block of RGB space for the photo look's nearest search.
#include "colour_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cbrt_estimate.hpp"
#include "detmath.hpp"
#include "interval_distance.hpp"
#include "oklab.hpp"

namespace tovel {

namespace {

// A list is made once its block was asked for as often as making it costs about as much as answering
// those queries from the coarser list (or without one): then no picture pays more than twice the
// least it could.
constexpr int kFirstBuildAt = -10, kBuildAt = -4;

}  // namespace

Decoding::Decoding() {
  for (int v = 0; v < 256; ++v) {
    value[v] = srgbDecode(v);
    const double t = (v / 255.0 + 0.055) / 1.055;
    slope[v] = std::max(1 / (255 * 12.92), 2.4 / (1.055 * 255) * detPow(t, 1.4));
    bend[v] = 2.4 * 1.4 / (1.055 * 255 * 1.055 * 255) * detPow(t, 0.4);
  }
}

BlockShape blockShape(const Decoding& decoding, const int lo[3], const int hi[3]) {
  const double* decode = decoding.value;
  BlockShape out;
  for (int c = 0; c < 8; ++c) {
    const double lin[3] = {decode[c & 1 ? hi[0] : lo[0]], decode[c & 2 ? hi[1] : lo[1]], decode[c & 4 ? hi[2] : lo[2]]};
    for (int j = 0; j < 3; ++j) out.corner[c][j] = cbrtEstimate(applyRow(kLinearToLms[j], lin[0], lin[1], lin[2]));
  }
  for (int j = 0; j < 3; ++j) {
    out.root0[j] = out.corner[0][j] * (1 - 1e-10);
    out.root1[j] = out.corner[7][j] * (1 + 1e-10);
  }
  for (int j = 0; j < 3; ++j) {
    out.least[j] = out.most[j] = 0;
    for (int k = 0; k < 3; ++k) {
      double x = kRootsToLab[j][k] * out.root0[k], y = kRootsToLab[j][k] * out.root1[k];
      out.least[j] += std::min(x, y);
      out.most[j] += std::max(x, y);
    }
    out.least[j] -= 1e-10;
    out.most[j] += 1e-10;
  }
  double slope[3], bend[3];
  for (int k = 0; k < 3; ++k) {
    if (lo[k] / 255.0 <= 0.04045 && 0.04045 < hi[k] / 255.0) out.smooth = false;
    slope[k] = decoding.slope[hi[k]];
    bend[k] = decoding.bend[hi[k]];
  }
  for (int j = 0; j < 3; ++j) {
    const double u = applyRow(kLinearToLms[j], decode[lo[0]], decode[lo[1]], decode[lo[2]]);  // the least LMS
    if (!(u > 0)) {
      out.smooth = false;
      break;
    }
    const double r = cbrtEstimate(u);
    const double d1 = 1 / (3 * r * r), d2 = 2 / (9 * u * r * r);  // |first| and |second| derivative of cbrt
    double stray = 0;
    for (int k = 0; k < 3; ++k) {
      const double h = hi[k] - lo[k], m = kLinearToLms[j][k];
      stray += h * h / 8 * (d2 * (m * slope[k]) * (m * slope[k]) + d1 * m * bend[k]);
    }
    out.stray[j] = stray * 1.01 + 1e-15;
  }
  return out;
}

namespace {

// The least of |e - x| - |f - x| over x in lo..hi: at an end, or where the slope changes (at e or f).
double leastGap(double e, double f, double lo, double hi) {
  auto gap = [&](double x) { return std::abs(e - x) - std::abs(f - x); };
  double least = std::min(gap(lo), gap(hi));
  if (lo < e && e < hi) least = std::min(least, gap(e));
  if (lo < f && f < hi) least = std::min(least, gap(f));
  return least;
}

}  // namespace

ColourBlocks::ColourBlocks(std::vector<Candidate> candidates) : all_(std::move(candidates)) {
  const int shifts[] = {5, 4, 3};  // 32, 16 and 8 channel units a side
  for (size_t k = 0; k < levels_.size(); ++k) {
    const size_t side = 256 >> shifts[k];
    levels_[k].shift = shifts[k];
    levels_[k].start.assign(side * side * side, -1);
    levels_[k].count.assign(side * side * side, 0);
  }
}

void ColourBlocks::make(const Candidate* from, size_t n, const int lo[3], const int hi[3]) {
  const BlockShape box = blockShape(decoding_, lo, hi);
  const double *least = box.least, *most = box.most;
  // The candidate nearest the block's centre (by an estimate of its Oklab: any candidate would do)
  // bounds the winner's distance everywhere in the block.
  const int mid[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  const double centreCol[3] = {double(mid[0]), double(mid[1]), double(mid[2])};
  double root[3];
  for (int j = 0; j < 3; ++j)
    root[j] = cbrtEstimate(applyRow(kLinearToLms[j], decoding_.value[mid[0]], decoding_.value[mid[1]], decoding_.value[mid[2]]));
  const Lab centre{applyRow(kRootsToLab[0], root[0], root[1], root[2]), applyRow(kRootsToLab[1], root[0], root[1], root[2]),
                   applyRow(kRootsToLab[2], root[0], root[1], root[2])};
  const Candidate* f = from;
  double best = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < n; ++k) {
    double d = photoDistance(from[k], centre, centreCol);
    if (d < best) {
      best = d;
      f = from + k;
    }
  }
  const double reach = farthest2(f->L, least[0], most[0]) + farthest2(f->a, least[1], most[1]) +
                       farthest2(f->b, least[2], most[2]) +
                       0.0001 * (farthest1(f->r, lo[0], hi[0]) + farthest1(f->g, lo[1], hi[1]) +
                                 farthest1(f->bl, lo[2], hi[2]));
  const double bound = reach * (1 + 1e-9) + 1e-15;
  const double fv[3] = {f->L, f->a, f->b};
  for (size_t k = 0; k < n; ++k) {
    const Candidate& e = from[k];
    if (&e != f) {
      // Out when even its nearest distance to the block exceeds f's farthest...
      double near = nearest2(e.L, least[0], most[0]) + nearest2(e.a, least[1], most[1]) +
                    nearest2(e.b, least[2], most[2]) +
                    0.0001 * (nearest1(e.r, lo[0], hi[0]) + nearest1(e.g, lo[1], hi[1]) + nearest1(e.bl, lo[2], hi[2]));
      if (near > bound) continue;
      // ...or when it is farther than f from every colour of the block: the Oklab part of
      // d(e) - d(f) is |e|^2 - |f|^2 + g . roots with g = -2 (e - f) times the second matrix, linear in
      // the cube roots; at least its least over the roots' box, and at least its least at the block's
      // corners less how far the roots stray from them.
      const double ev[3] = {e.L, e.a, e.b};
      double base = 0, g[3] = {0, 0, 0};
      for (int c = 0; c < 3; ++c) base += ev[c] * ev[c] - fv[c] * fv[c];
      for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 3; ++c) g[j] += -2 * (ev[c] - fv[c]) * kRootsToLab[c][j];
      double diff = base;
      for (int j = 0; j < 3; ++j) diff += std::min(g[j] * box.root0[j], g[j] * box.root1[j]);
      if (box.smooth && !(diff > 1e-12)) {
        double atCorners = std::numeric_limits<double>::infinity();
        for (const auto& r : box.corner) atCorners = std::min(atCorners, g[0] * r[0] + g[1] * r[1] + g[2] * r[2]);
        diff = std::max(diff, base + atCorners -
                                  (std::abs(g[0]) * box.stray[0] + std::abs(g[1]) * box.stray[1] + std::abs(g[2]) * box.stray[2]));
      }
      diff += 0.0001 * (leastGap(e.r, f->r, lo[0], hi[0]) + leastGap(e.g, f->g, lo[1], hi[1]) +
                        leastGap(e.bl, f->bl, lo[2], hi[2]));
      if (diff > 1e-12) continue;
    }
    pool_.push_back(e);
  }
}

const Candidate* ColourBlocks::find(const double col[3], size_t& count) {
  int v[3];
  for (int c = 0; c < 3; ++c) {
    if (!(col[c] >= 0 && col[c] <= 255)) return nullptr;
    v[c] = static_cast<int>(col[c]);
  }
  auto blockOf = [&v](const Level& level) {
    const int side = 256 >> level.shift;
    return (static_cast<size_t>(v[0] >> level.shift) * side + (v[1] >> level.shift)) * side + (v[2] >> level.shift);
  };
  const Level& finest = levels_.back();
  const size_t fine = blockOf(finest);
  if (finest.start[fine] >= 0) {
    count = static_cast<size_t>(finest.count[fine]);
    return pool_.data() + finest.start[fine];
  }
  size_t list = 0, n = 0;  // the list found so far, as an offset into pool_
  bool found = false;
  for (Level& level : levels_) {
    const size_t at = blockOf(level);
    int32_t& start = level.start[at];
    if (start < 0) {
      if (start > (found ? kBuildAt : kFirstBuildAt)) {
        --start;
        break;
      }
      // Made in place: with room for all of the parent list reserved, pool_ does not move meanwhile.
      if (pool_.capacity() < pool_.size() + n) pool_.reserve(std::max(2 * pool_.capacity(), pool_.size() + n));
      const Candidate* from = found ? pool_.data() + list : all_.data();
      int lo[3], hi[3];
      for (int c = 0; c < 3; ++c) {
        lo[c] = (v[c] >> level.shift) << level.shift;
        hi[c] = std::min(lo[c] + (1 << level.shift), 255);
      }
      size_t first = pool_.size();
      make(from, found ? n : all_.size(), lo, hi);
      start = static_cast<int32_t>(first);
      level.count[at] = static_cast<int32_t>(pool_.size() - first);
    }
    list = static_cast<size_t>(start);
    n = static_cast<size_t>(level.count[at]);
    found = true;
  }
  count = n;
  return found ? pool_.data() + list : nullptr;
}

}  // namespace tovel
