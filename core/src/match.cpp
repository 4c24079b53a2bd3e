// Exact nearest-swatch search: sorted by L, pruned on dL^2, first index wins ties.
#include "match.hpp"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>
#include <memory>

#include "interval_distance.hpp"

namespace tovel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

NearestSearch::NearestSearch(const std::vector<Lab>& labs, const std::vector<std::array<int, 3>>& rgb,
                             const std::vector<int>& ids, bool photo, size_t queries)
    : photo_(photo) {
  entries_.reserve(ids.size());
  for (size_t p = 0; p < ids.size(); ++p) {
    int id = ids[p];
    const Lab& c = labs[id];
    entries_.push_back(Entry{c.L, c.a, c.b, double(rgb[id][0]), double(rgb[id][1]), double(rgb[id][2]), int(p), id});
  }
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) { return x.L < y.L; });
  // Drop every candidate identical to an earlier one; identical ones share an L and stay in scan order.
  std::vector<Entry> kept;
  kept.reserve(entries_.size());
  size_t run = 0;  // start of the current equal-L stretch in kept
  for (const Entry& e : entries_) {
    if (kept.empty() || kept.back().L != e.L) run = kept.size();
    bool seen = false;
    for (size_t k = run; k < kept.size() && !seen; ++k) {
      const Entry& o = kept[k];
      seen = o.a == e.a && o.b == e.b && (!photo || (o.r == e.r && o.g == e.g && o.bl == e.bl));
    }
    if (!seen) kept.push_back(e);
  }
  entries_.swap(kept);
  // Below about 100 x 100 cells of a photo the L-sorted scan costs less than making the lists.
  if (photo_ && !entries_.empty() && queries >= 10000) {
    std::vector<Candidate> inScanOrder = entries_;
    std::sort(inScanOrder.begin(), inScanOrder.end(), [](const Candidate& x, const Candidate& y) { return x.pos < y.pos; });
    blocks_ = std::make_unique<ColourBlocks>(std::move(inScanOrder));
  }
}

double NearestSearch::distance(const Entry& e, const Lab& c, const double col[3]) const {
  double dL = c.L - e.L, da = c.a - e.a, db = c.b - e.b;
  double d = dL * dL + da * da + db * db;
  if (photo_) d += photoTerm(e, col);
  return d;
}

size_t NearestSearch::firstNotBelow(double L) const {
  size_t lo = 0, hi = entries_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (entries_[mid].L < L) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

namespace {

// The voxels: the Oklab box of sRGB colours with a little room, cut 32 x 24 x 24.
constexpr int kNL = 32, kNA = 24, kNB = 24;
constexpr double kL0 = -0.001, kL1 = 1.001, kA0 = -0.25, kA1 = 0.29, kB0 = -0.33, kB1 = 0.21;
constexpr int kBuildAfter = -2;  // a voxel's list is built at its second query
constexpr double kSL = (kL1 - kL0) / kNL, kSA = (kA1 - kA0) / kNA, kSB = (kB1 - kB0) / kNB;

// The voxel cell of an axis holding v +- eps well inside, or -1 (then the slab way). The margin, in
// cell units, covers eps and far beyond the rounding of u, so that every point a cell takes lies in the
// box its list is made for (origin + k step to origin + (k + 1) step).
inline int axisCell(double v, double eps, double origin, double inverse, int cells) {
  double u = (v - origin) * inverse;
  if (!(u >= 0) || u >= cells) return -1;
  int k = static_cast<int>(u);
  double f = u - k, margin = eps * inverse * (1 + 1e-6) + 1e-9;
  return f >= margin && f <= 1 - margin ? k : -1;
}

}  // namespace

void NearestSearch::boxCandidates(const double lo[3], const double hi[3], std::vector<Member>& out) const {
  // Every point of the box lies within `reach` of the candidate nearest its centre; a candidate whose
  // nearest point of the box is farther than that never wins there. Only candidates whose L alone
  // keeps them within reach need the full test.
  double centreCol[3] = {0, 0, 0};
  Lab centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  int near = slabNearest(centre, centreCol);
  const Entry* f = &entries_[0];
  while (f->id != near) ++f;
  double reach = farthest2(f->L, lo[0], hi[0]) + farthest2(f->a, lo[1], hi[1]) + farthest2(f->b, lo[2], hi[2]);
  double bound = reach * (1 + 1e-9) + 1e-15;
  double span = std::sqrt(bound) * (1 + 1e-9) + 1e-12;
  // Also out: a candidate farther than another one everywhere in the box. d(e) - d(o) is linear in the
  // point, least at a corner of the box; the margin is far above rounding.
  auto beaten = [&](const Member& e, const Member& o) {
    const double ev[3] = {e.L, e.a, e.b}, ov[3] = {o.L, o.a, o.b};
    double diff = 0;
    for (int c = 0; c < 3; ++c) {
      double g = -2 * (ev[c] - ov[c]);
      diff += ev[c] * ev[c] - ov[c] * ov[c] + std::min(g * lo[c], g * hi[c]);
    }
    return diff > 1e-12;
  };
  const Member nearestMember{f->L, f->a, f->b, f->pos, f->id};
  size_t first = out.size();
  for (size_t k = firstNotBelow(lo[0] - span); k < entries_.size() && entries_[k].L <= hi[0] + span; ++k) {
    const Entry& e = entries_[k];
    const Member m{e.L, e.a, e.b, e.pos, e.id};
    if (nearest2(e.L, lo[0], hi[0]) + nearest2(e.a, lo[1], hi[1]) + nearest2(e.b, lo[2], hi[2]) <= bound &&
        (&e == f || !beaten(m, nearestMember)))
      out.push_back(m);
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const Member& x, const Member& y) { return x.pos < y.pos; });
}

const NearestSearch::Member* NearestSearch::voxel(const Lab& c, double eps, size_t& count) {
  if (photo_) return nullptr;
  const int kl = axisCell(c.L, eps, kL0, kNL / (kL1 - kL0), kNL), ka = axisCell(c.a, eps, kA0, kNA / (kA1 - kA0), kNA),
            kb = axisCell(c.b, eps, kB0, kNB / (kB1 - kB0), kNB);
  if ((kl | ka | kb) < 0) return nullptr;
  if (voxels_.empty()) voxels_.assign(kNL * kNA * kNB, Voxel{-1, 0});
  Voxel& v = voxels_[(kl * kNA + ka) * kNB + kb];
  if (v.start < 0) {
    if (v.start > kBuildAfter) {  // a list pays only where queries repeat
      --v.start;
      return nullptr;
    }
    size_t first = members_.size();
    const double lo[3] = {kL0 + kl * kSL, kA0 + ka * kSA, kB0 + kb * kSB};
    const double hi[3] = {kL0 + (kl + 1) * kSL, kA0 + (ka + 1) * kSA, kB0 + (kb + 1) * kSB};
    boxCandidates(lo, hi, members_);
    v.start = static_cast<int32_t>(first);
    v.count = static_cast<int32_t>(members_.size() - first);
  }
  count = static_cast<size_t>(v.count);
  return members_.data() + v.start;
}

int NearestSearch::nearest(const Lab& c, const double col[3]) {
  if (entries_.empty()) return -1;
  size_t count;
  if (const Member* m = voxel(c, 0, count)) return listNearest(m, count, c);
  return slabNearest(c, col);
}

int NearestSearch::slabNearest(const Lab& c, const double col[3]) const {
  double best = kInf;
  int bestPos = 0, bestId = -1;
  auto consider = [&](const Entry& e) {
    double d = distance(e, c, col);
    if (d < best || (d == best && e.pos < bestPos)) {
      best = d;
      bestPos = e.pos;
      bestId = e.id;
    }
  };
  // Widen from the query's L, always taking the nearer side; a side stops once dL^2 > best, since
  // every term of the distance is non-negative and a sum of them never rounds below its first term.
  size_t n = entries_.size();
  size_t up = firstNotBelow(c.L);
  std::ptrdiff_t down = static_cast<std::ptrdiff_t>(up) - 1;
  bool upOpen = up < n, downOpen = down >= 0;
  while (upOpen || downOpen) {
    double du = upOpen ? entries_[up].L - c.L : kInf;
    double dd = downOpen ? c.L - entries_[down].L : kInf;
    if (du <= dd) {
      if (du * du > best) upOpen = false;
      else {
        consider(entries_[up]);
        if (++up >= n) upOpen = false;
      }
    } else {
      if (dd * dd > best) downOpen = false;
      else {
        consider(entries_[down]);
        if (--down < 0) downOpen = false;
      }
    }
  }
  return bestId;
}

// With the Oklab colour off by at most delta in distance, a squared distance t read from it is off by
// at most (2 sqrt(t) + delta) delta, plus a little rounding.
namespace {

double upperBound(double t, double delta) { return t + (2 * std::sqrt(t) + delta) * delta + 1e-14 + 1e-12 * t; }
double lowerBound(double t, double delta) { return t - (2 * std::sqrt(t) + delta) * delta - 1e-14 - 1e-12 * t; }

// Whether the runner-up's least possible distance beats the best's greatest, for distances below 4
// (every Oklab distance between sRGB colours is, with or without the photo term): then sqrt(t) < 2.
bool decided(double best, double second, double delta) {
  return second - best > 2 * (4 + delta) * delta + 2e-14 + 1e-12 * (best + second);
}

}  // namespace

int NearestSearch::nearestApprox(const Lab& c, double eps, const double col[3]) {
  if (entries_.empty()) return -1;
  size_t count;
  if (const Member* m = voxel(c, eps, count)) return listNearestApprox(m, count, c, eps);
  return slabNearestApprox(c, eps, col);
}

int NearestSearch::listNearest(const Member* m, size_t count, const Lab& c) {
  double best = kInf;
  int bestId = -1;
  for (size_t k = 0; k < count; ++k) {
    double dL = c.L - m[k].L, da = c.a - m[k].a, db = c.b - m[k].b;
    double d = dL * dL + da * da + db * db;
    if (d < best) {
      best = d;
      bestId = m[k].id;
    }
  }
  return bestId;
}

namespace {

// One step of a best-and-runner-up scan, written to compile without branches.
inline void track(double d, int id, double& best, double& second, int& bestId) {
  double other = d > best ? d : best;
  second = other < second ? other : second;
  bool better = d < best;
  bestId = better ? id : bestId;
  best = better ? d : best;
}

inline double squared(const NearestSearch::Member& e, const Lab& c) {
  double dL = c.L - e.L, da = c.a - e.a, db = c.b - e.b;
  return dL * dL + da * da + db * db;
}

}  // namespace

int NearestSearch::listNearestApprox(const Member* m, size_t count, const Lab& c, double eps) {
  double best = kInf, second = kInf;
  int bestId = -1;
  for (size_t k = 0; k < count; ++k) track(squared(m[k], c), m[k].id, best, second, bestId);
  if (second == kInf || decided(best, second, 1.7320508075688772 * eps)) return bestId;
  return -2;
}

int NearestSearch::blockNearest(const Entry* list, size_t count, const Lab& c, const double col[3]) const {
  double best = kInf;
  int bestId = -1;
  for (size_t k = 0; k < count; ++k) {
    double d = distance(list[k], c, col);
    if (d < best) {
      best = d;
      bestId = list[k].id;
    }
  }
  return bestId;
}

int NearestSearch::blockNearestApprox(const Entry* list, size_t count, const Lab& c, double eps,
                                      const double col[3]) const {
  double best = kInf, second = kInf;
  int bestId = -1;
  for (size_t k = 0; k < count; ++k) track(distance(list[k], c, col), list[k].id, best, second, bestId);
  if (second == kInf || decided(best, second, 1.7320508075688772 * eps)) return bestId;
  return -2;
}

int NearestSearch::slabNearestApprox(const Lab& c, double eps, const double col[3]) const {
  const double delta = 1.7320508075688772 * eps;
  auto upper = [delta](double t) { return upperBound(t, delta); };
  auto lower = [delta](double t) { return lowerBound(t, delta); };
  double best = kInf, second = kInf, bestUpper = kInf;
  int bestId = -1;
  auto consider = [&](const Entry& e) {
    double dL = c.L - e.L, da = c.a - e.a, db = c.b - e.b;
    double d = dL * dL + da * da + db * db;
    double t = photo_ ? d + photoTerm(e, col) : d;
    if (t < best) {
      second = best;
      best = t;
      bestId = e.id;
      bestUpper = upper(best);
    } else if (t < second) {
      second = t;
    }
  };
  auto prune = [&](double dl) {
    double gap = dl - delta;
    return gap > 0 && gap * gap > bestUpper * (1 + 1e-12) + 1e-14;
  };
  size_t n = entries_.size();
  size_t up = firstNotBelow(c.L);
  std::ptrdiff_t down = static_cast<std::ptrdiff_t>(up) - 1;
  bool upOpen = up < n, downOpen = down >= 0;
  while (upOpen || downOpen) {
    double du = upOpen ? entries_[up].L - c.L : kInf;
    double dd = downOpen ? c.L - entries_[down].L : kInf;
    if (du <= dd) {
      if (prune(du)) upOpen = false;
      else {
        consider(entries_[up]);
        if (++up >= n) upOpen = false;
      }
    } else {
      if (prune(dd)) downOpen = false;
      else {
        consider(entries_[down]);
        if (--down < 0) downOpen = false;
      }
    }
  }
  // Sure only when even the runner-up's smallest possible distance beats the best's largest.
  if (second == kInf || lower(second) > bestUpper) return bestId;
  return -2;
}

int scanNearest(const std::vector<Lab>& labs, const std::vector<std::array<int, 3>>& rgb,
                const std::vector<int>& ids, bool photo, const Lab& c, const double col[3]) {
  double best = kInf;
  int index = -1;
  for (int id : ids) {
    const Lab& s = labs[id];
    double d = (c.L - s.L) * (c.L - s.L) + (c.a - s.a) * (c.a - s.a) + (c.b - s.b) * (c.b - s.b);
    if (photo) d += photoTerm(Candidate{s.L, s.a, s.b, double(rgb[id][0]), double(rgb[id][1]), double(rgb[id][2]), 0, id}, col);
    if (d < best) {
      best = d;
      index = id;
    }
  }
  return index;
}

}  // namespace tovel
