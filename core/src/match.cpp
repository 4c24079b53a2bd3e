// Exact nearest-swatch search: sorted by L, pruned on dL^2, first index wins ties.
#include "match.hpp"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>

namespace tovel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double photoTerm(double r, double g, double b, const double col[3]) {
  return 0.0001 * (std::abs(r - col[0]) + std::abs(g - col[1]) + std::abs(b - col[2]));
}

}  // namespace

NearestSearch::NearestSearch(const std::vector<Lab>& labs, const std::vector<std::array<int, 3>>& rgb,
                             const std::vector<int>& ids, bool photo)
    : photo_(photo) {
  entries_.reserve(ids.size());
  for (size_t p = 0; p < ids.size(); ++p) {
    int id = ids[p];
    const Lab& c = labs[id];
    Entry e{c.L, c.a, c.b, double(rgb[id][0]), double(rgb[id][1]), double(rgb[id][2]), int(p), id};
    bool seen = false;
    for (const Entry& o : entries_)
      if (o.L == e.L && o.a == e.a && o.b == e.b && (!photo || (o.r == e.r && o.g == e.g && o.bl == e.bl))) {
        seen = true;
        break;
      }
    if (!seen) entries_.push_back(e);
  }
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& x, const Entry& y) { return x.L < y.L; });
}

double NearestSearch::distance(const Entry& e, const Lab& c, const double col[3]) const {
  double dL = c.L - e.L, da = c.a - e.a, db = c.b - e.b;
  double d = dL * dL + da * da + db * db;
  if (photo_) d += photoTerm(e.r, e.g, e.bl, col);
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

int NearestSearch::nearest(const Lab& c, const double col[3]) const {
  if (entries_.empty()) return -1;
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

int NearestSearch::nearestApprox(const Lab& c, double eps, const double col[3]) const {
  if (entries_.empty()) return -1;
  // With the Oklab colour off by at most delta in distance, a squared distance t read from it is off
  // by at most (2 sqrt(t) + delta) delta, plus a little rounding.
  const double delta = 1.7320508075688772 * eps;
  auto upper = [delta](double t) { return t + (2 * std::sqrt(t) + delta) * delta + 1e-14 + 1e-12 * t; };
  auto lower = [delta](double t) { return t - (2 * std::sqrt(t) + delta) * delta - 1e-14 - 1e-12 * t; };
  double best = kInf, second = kInf, bestUpper = kInf;
  int bestId = -1;
  auto consider = [&](const Entry& e) {
    double dL = c.L - e.L, da = c.a - e.a, db = c.b - e.b;
    double d = dL * dL + da * da + db * db;
    double t = photo_ ? d + photoTerm(e.r, e.g, e.bl, col) : d;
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
    if (photo) d += photoTerm(rgb[id][0], rgb[id][1], rgb[id][2], col);
    if (d < best) {
      best = d;
      index = id;
    }
  }
  return index;
}

}  // namespace tovel
