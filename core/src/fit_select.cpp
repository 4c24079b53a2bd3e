// Swatch selection: greedy choice with a penalty per colour and the accent rescue, then a discrete
// Lloyd refinement whose centres are always real swatches.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fit_totals.hpp"

namespace tovel {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The accent rescue: a well-supported, strongly coloured sample that the chosen swatches show badly
// gets the remaining swatch that shows it far better, or -1 when there is none.
int rescueAccent(const Samples& s, const CostTable& c, const std::vector<int>& remaining,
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
  const float* costs = c.of(size_t(sample));
  for (int a : remaining) {
    if (costs[a] < value) {
      value = costs[a];
      swatch = a;
    }
  }
  if (value > 0.4 * best[sample]) return -1;
  return swatch;
}

std::vector<int> greedySelect(const Run& run, const Samples& s, const CostTable& c, size_t allowSize,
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
  BestSum bestSum;
  GreedyTotals totals(c);
  totals.sumAll(best);
  std::vector<size_t> fell;
  std::vector<float> before, after;
  while (chosen.size() < limit) {
    if (remaining.empty()) break;
    // The candidate's gain, bestSum - its total, decides whether it pays for a new colour. The bounds
    // of the least total settle that (with a margin for the rounding of the test itself) unless the
    // gain lies too near the penalty; only then, or when it pays, is the candidate itself needed.
    GreedyTotals::Reach reach = totals.reach(remaining);
    int candidate = -1;
    double total;
    bool pays = true;
    if (!chosen.empty()) {
      double sum = bestSum.running(), margin = bestSum.slack() + 1e-12 * (sum + std::fabs(reach.hi));
      if (sum - reach.hi - margin > penalty) {
        pays = true;
      } else if (sum - reach.lo + margin <= penalty) {
        pays = false;
      } else {
        candidate = totals.winner(best, true, total);
        pays = !(bestSum.inOrder(best) - total <= penalty);
      }
    }
    if (!pays) {
      if (!easy) break;
      candidate = rescueAccent(s, c, remaining, best);
      if (candidate < 0) break;
    } else if (candidate < 0) {
      candidate = totals.winner(best, false, total);
    }
    chosen.push_back(candidate);
    remaining.erase(std::find(remaining.begin(), remaining.end(), candidate));
    fell.clear();
    before.clear();
    after.clear();
    for (size_t k = 0; k < s.size(); ++k) {
      float v = c.of(k)[candidate];
      if (v < best[k]) {
        fell.push_back(k);
        before.push_back(best[k]);
        after.push_back(v);
        best[k] = v;
      }
    }
    // Following a sample costs two steps where summing again costs one.
    if (2 * fell.size() >= s.size()) {
      totals.sumAll(best);
      bestSum.sumInOrder(best);
    } else {
      totals.follow(fell, before, after);
      bestSum.follow(before, after);
    }
  }
  return chosen;
}

// The Lloyd step. A group's losses depend on its samples alone, so a group whose samples are those of
// the same position in the pass before keeps the losses summed then.
void lloydRefine(const CostTable& c, std::vector<int>& chosen, std::vector<int>& remaining) {
  std::vector<std::vector<size_t>> groups(chosen.size()), previous(chosen.size());
  std::vector<double> losses(chosen.size() * c.stride);  // per position: every swatch's group loss
  for (int pass = 0; pass < 4; ++pass) {
    std::swap(groups, previous);
    for (std::vector<size_t>& g : groups) g.clear();
    for (size_t k = 0; k < c.samples; ++k) {
      const float* costs = c.of(k);
      size_t at = 0;
      float least = costs[chosen[0]];
      for (size_t p = 1; p < chosen.size(); ++p) {
        if (costs[chosen[p]] < least) {
          least = costs[chosen[p]];
          at = p;
        }
      }
      groups[at].push_back(k);
    }
    bool changed = false;
    for (size_t p = 0; p < chosen.size(); ++p) {
      if (groups[p].empty()) continue;
      double* loss = &losses[p * c.stride];
      // Every swatch's group loss at once: the sum of its costs over the group, in ascending sample order.
      if (pass == 0 || groups[p] != previous[p]) {
        std::fill(loss, loss + c.stride, 0.0);
        for (size_t k : groups[p]) addCosts(loss, c.of(k), c.stride);
      }
      int incumbent = chosen[p], winner = incumbent;
      double least = loss[incumbent];
      for (int a : remaining) {
        if (loss[a] < least) {
          least = loss[a];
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
  CostTable c = costTable(run, samples, allow);
  std::vector<int> remaining(allow.size());
  for (size_t a = 0; a < allow.size(); ++a) remaining[a] = int(a);
  std::vector<int> chosen = greedySelect(run, samples, c, allow.size(), levelStrength, remaining);
  if (!chosen.empty()) lloydRefine(c, chosen, remaining);
  for (int& a : chosen) a = allow[a];
  return chosen;
}

}  // namespace tovel
