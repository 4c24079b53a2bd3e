// Swatch selection: greedy choice with a penalty per colour and the accent rescue, then a discrete
// Lloyd refinement whose centres are always real swatches.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fit.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Swatches are handled by their position in allow; rows[a] holds weight x loss per sample.
struct CostRows {
  size_t samples = 0;
  std::vector<float> cells;
  const float* row(int a) const { return &cells[size_t(a) * samples]; }
};

CostRows costRows(const Run& run, const Samples& s, const std::vector<int>& allow) {
  CostRows c;
  c.samples = s.size();
  c.cells.resize(allow.size() * c.samples);
  for (size_t a = 0; a < allow.size(); ++a) {
    const std::array<int, 3>& srgb = run.rgb[allow[a]];
    const Lab& slab = run.labs[allow[a]];
    float* row = &c.cells[a * c.samples];
    for (size_t k = 0; k < c.samples; ++k)
      row[k] = storeF32(s.weight[k] * sourceLoss(s.rgb[k][0], s.rgb[k][1], s.rgb[k][2], s.lab[k].L,
                                                 s.lab[k].a, s.lab[k].b, srgb, slab));
  }
  return c;
}

// The greedy total of each of M rows: the sum, in sample order, of min(row value, best). The sums run
// side by side so that one sum's additions need not wait for another's. Once every sum is above `stop`
// the work ends early: the partial sums are then no totals, but each is a lower bound of its total,
// and none can win against (or tie with) a total at or below `stop`.
template <int M>
void greedyTotals(const float* const* rows, const float* best, size_t samples, double stop, double* out) {
  double acc[M] = {};
  constexpr size_t kChunk = 128;
  for (size_t from = 0; from < samples; from += kChunk) {
    size_t to = std::min(samples, from + kChunk);
    for (size_t s = from; s < to; ++s) {
      float b = best[s];
      for (int k = 0; k < M; ++k) {
        float v = rows[k][s];
        acc[k] += static_cast<double>(v < b ? v : b);
      }
    }
    bool all = true;
    for (int k = 0; k < M; ++k) all = all && acc[k] > stop;
    if (all) break;
  }
  for (int k = 0; k < M; ++k) out[k] = acc[k];
}

// The remaining swatch with the strictly smallest greedy total (the first in remaining order on ties),
// or -1. `lower` holds, per swatch, a lower bound of its total: rows are summed in the order of their
// bounds and a row whose bound is above the least total found is never summed, as it cannot win. The
// bounds are raised to what the sums show.
int greedyCandidate(const CostRows& c, const std::vector<int>& remaining, const std::vector<float>& best,
                    std::vector<double>& lower, double& total) {
  constexpr int M = 8;
  std::vector<int> order(remaining.size());  // indices into remaining
  for (size_t k = 0; k < order.size(); ++k) order[k] = int(k);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return lower[remaining[x]] < lower[remaining[y]]; });
  double least = std::numeric_limits<double>::infinity();
  int candidate = -1, candidateRank = int(remaining.size());
  const float* rows[M];
  double sums[M];
  int batch[M];
  size_t next = 0;
  while (next < order.size()) {
    int m = 0;
    while (m < M && next < order.size() && !(lower[remaining[order[next]]] > least)) batch[m++] = order[next++];
    if (m == 0) break;  // the bounds are sorted: every further row is out too
    for (int k = 0; k < M; ++k) rows[k] = c.row(remaining[batch[std::min(k, m - 1)]]);
    greedyTotals<M>(rows, best.data(), c.samples, least, sums);
    for (int k = 0; k < m; ++k) {
      int a = remaining[batch[k]];
      lower[a] = sums[k];
      if (sums[k] < least || (sums[k] == least && batch[k] < candidateRank)) {
        least = sums[k];
        candidate = a;
        candidateRank = batch[k];
      }
    }
  }
  total = least;
  return candidate;
}

// The accent rescue: a well-supported, strongly coloured sample that the chosen swatches show badly
// gets the remaining swatch that shows it far better, or -1 when there is none.
int rescueAccent(const Samples& s, const CostRows& c, const std::vector<int>& remaining,
                 const std::vector<float>& best) {
  int sample = -1;
  double worst = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    if (s.weight[k] < 3) continue;
    const std::array<double, 3>& m = s.rgb[k];
    double spread = std::max({m[0], m[1], m[2]}) - std::min({m[0], m[1], m[2]});
    if (spread < 85 || best[k] / s.weight[k] < 235) continue;
    if (best[k] > worst) {
      worst = best[k];
      sample = int(k);
    }
  }
  if (sample < 0) return -1;
  double value = best[sample];
  int swatch = -1;
  for (int a : remaining) {
    float v = c.row(a)[sample];
    if (v < value) {
      value = v;
      swatch = a;
    }
  }
  if (value > 0.4 * best[sample]) return -1;
  return swatch;
}

double sumInOrder(const std::vector<float>& values) {
  double sum = 0;
  for (float v : values) sum += v;
  return sum;
}

std::vector<int> greedySelect(const Run& run, const Samples& s, const CostRows& c, size_t allowSize,
                              double levelStrength, std::vector<int>& remaining) {
  const Request& req = run.req;
  size_t limit = allowSize;
  if (req.maxColors > 0 && size_t(req.maxColors) < limit) limit = size_t(req.maxColors);
  double mass = 0;
  for (double w : s.weight) mass += w;
  bool easy = req.anime && req.difficulty == "easy";
  double flat = 0;
  if (easy) {
    std::vector<double> w = s.weight;
    size_t top = std::min<size_t>(12, w.size());
    std::partial_sort(w.begin(), w.begin() + top, w.end(), std::greater<double>());
    double sum = 0;
    for (size_t k = 0; k < top; ++k) sum += w[k];
    flat = sum / mass;
  }
  double q = levelStrength / 100;
  double penalty = mass * (q * q) * (0.65 + std::max(0.0, flat - 0.55) * 5);

  std::vector<int> chosen;
  std::vector<float> best(s.size(), kInf);
  double bestSum = std::numeric_limits<double>::infinity();  // sum of best, in sample order
  std::vector<double> lower(allowSize, -std::numeric_limits<double>::infinity());
  while (chosen.size() < limit) {
    double total;
    int candidate = greedyCandidate(c, remaining, best, lower, total);
    if (candidate < 0) break;
    if (!chosen.empty() && bestSum - total <= penalty) {
      if (!easy) break;
      candidate = rescueAccent(s, c, remaining, best);
      if (candidate < 0) break;
    }
    chosen.push_back(candidate);
    remaining.erase(std::find(remaining.begin(), remaining.end(), candidate));
    const float* row = c.row(candidate);
    for (size_t k = 0; k < s.size(); ++k)
      if (row[k] < best[k]) best[k] = row[k];
    // No total falls by more than the sum of best does; the margin covers the rounding of the sums.
    double newSum = sumInOrder(best);
    double drop = bestSum - newSum;
    for (int a : remaining) lower[a] = lower[a] - drop - 1e-9 * (std::fabs(lower[a]) + drop) - 1e-6;
    bestSum = newSum;
  }
  return chosen;
}

// The sum of a row over a group's samples, in ascending sample order; stops once it reaches `stop`.
double groupLoss(const float* row, const std::vector<int>& group, double stop) {
  double sum = 0;
  for (int k : group) {
    sum += row[k];
    if (sum >= stop) break;
  }
  return sum;
}

void lloydRefine(const CostRows& c, std::vector<int>& chosen, std::vector<int>& remaining) {
  const double inf = std::numeric_limits<double>::infinity();
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<std::vector<int>> groups(chosen.size());
    for (size_t k = 0; k < c.samples; ++k) {
      size_t at = 0;
      float least = c.row(chosen[0])[k];
      for (size_t p = 1; p < chosen.size(); ++p) {
        float v = c.row(chosen[p])[k];
        if (v < least) {
          least = v;
          at = p;
        }
      }
      groups[at].push_back(int(k));
    }
    bool changed = false;
    for (size_t p = 0; p < chosen.size(); ++p) {
      if (groups[p].empty()) continue;
      int incumbent = chosen[p], winner = incumbent;
      double least = groupLoss(c.row(incumbent), groups[p], inf);
      for (int a : remaining) {
        double loss = groupLoss(c.row(a), groups[p], least);
        if (loss < least) {
          least = loss;
          winner = a;
        }
      }
      if (winner == incumbent) continue;
      remaining.erase(std::find(remaining.begin(), remaining.end(), winner));
      remaining.push_back(incumbent);
      chosen[p] = winner;
      changed = true;
    }
    if (!changed) break;
  }
}

}  // namespace

std::vector<int> chooseSwatches(const Run& run, const Samples& samples, const std::vector<int>& allow,
                                double levelStrength) {
  CostRows c = costRows(run, samples, allow);
  std::vector<int> remaining(allow.size());
  for (size_t a = 0; a < allow.size(); ++a) remaining[a] = int(a);
  std::vector<int> chosen = greedySelect(run, samples, c, allow.size(), levelStrength, remaining);
  if (!chosen.empty()) lloydRefine(c, chosen, remaining);
  for (int& a : chosen) a = allow[a];
  return chosen;
}

}  // namespace tovel
