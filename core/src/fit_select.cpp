// Swatch selection: greedy choice with a penalty per colour and the accent rescue, then a discrete
// Lloyd refinement whose centres are always real swatches.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "fit.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kUnit = 0x1p-53;  // the largest relative rounding error of one double operation

// Summing one swatch in sample order reads its costs far apart; summing every swatch at once reads
// them in order. Past one contender in this many swatches, all are summed at once.
constexpr size_t kManyContenders = 16;

// Swatches are handled by their position in allow. The costs (weight x loss) are kept by sample: the
// values of every allowed swatch side by side, then padding up to a whole group of lanes (see
// SwatchChannels), so that one pass over a sample's values serves all swatches at once.
struct CostTable {
  size_t samples = 0, stride = 0;
  std::unique_ptr<float[]> values;  // every value is written before it is read
  const float* of(size_t sample) const { return &values[sample * stride]; }
};

CostTable costTable(const Run& run, const Samples& s, const std::vector<int>& allow) {
  const SwatchChannels swatches(run, allow);
  CostTable c;
  c.samples = s.size();
  c.stride = swatches.stride;
  c.values.reset(new float[c.samples * c.stride]);
  for (size_t k = 0; k < c.samples; ++k) {
    const double source[6] = {s.rgb[k][0], s.rgb[k][1], s.rgb[k][2], s.lab[k].L, s.lab[k].a, s.lab[k].b};
    const double weight = s.weight[k];
    measureLosses(source, swatches, 0, c.stride / kLanes, &c.values[k * c.stride],
                  [weight](double loss) { return storeF32(weight * loss); });
  }
  return c;
}

// The loops over one sample's costs of every swatch. Each swatch's sum takes its own terms in the
// order the loops are called, whatever the compiler does with the lanes.

// Adds min(cost, best) to every sum.
void addLeast(double* __restrict sums, const float* __restrict costs, size_t stride, float best) {
  for (size_t a = 0; a < stride; a += kLanes)
    for (size_t j = 0; j < kLanes; ++j) sums[a + j] += static_cast<double>(std::min(best, costs[a + j]));
}

// Every sum follows the sample's best falling from b0 to b1.
void followFall(double* __restrict sums, const float* __restrict costs, size_t stride, float b0, float b1) {
  for (size_t a = 0; a < stride; a += kLanes)
    for (size_t j = 0; j < kLanes; ++j)
      sums[a + j] += static_cast<double>(std::min(b1, costs[a + j])) - static_cast<double>(std::min(b0, costs[a + j]));
}

// Adds every cost to its sum.
void addCosts(double* __restrict sums, const float* __restrict costs, size_t stride) {
  for (size_t a = 0; a < stride; a += kLanes)
    for (size_t j = 0; j < kLanes; ++j) sums[a + j] += static_cast<double>(costs[a + j]);
}

// The greedy total of every swatch: the sum, in sample order, of min(its cost, best). Summing every
// swatch again after each choice is what costs; but a choice changes best only on the samples the
// chosen swatch shows better, and the totals can follow those samples alone. A total that followed
// equals the sum in sample order only to within a bound of the rounding, so before a choice every
// swatch that the bounds cannot rule out is summed again in sample order: the choice, and the total
// it reports, are the plain rule's.
class GreedyTotals {
 public:
  explicit GreedyTotals(const CostTable& c)
      : c_(c), total_(c.stride), error_(c.stride), scale_(c.stride), slack_(c.stride), inOrder_(c.stride),
        gamma_(1.01 * double(c.samples + 2) * kUnit) {}

  // Every total summed again in sample order.
  void sumAll(const std::vector<float>& best) {
    std::fill(total_.begin(), total_.end(), 0.0);
    for (size_t k = 0; k < c_.samples; ++k) addLeast(total_.data(), c_.of(k), c_.stride, best[k]);
    for (size_t a = 0; a < c_.stride; ++a) {
      inOrder_[a] = 1;
      slack_[a] = 0;
      error_[a] = gamma_ * total_[a];
      // The first sums (best still infinite) are the largest: no later term or total exceeds them.
      if (first_) scale_[a] = total_[a] * (1 + 2 * gamma_);
    }
    first_ = false;
  }

  // The totals follow best falling from `before` to `after` on each of the given samples.
  void follow(const std::vector<size_t>& samples, const std::vector<float>& before, const std::vector<float>& after) {
    for (size_t n = 0; n < samples.size(); ++n)
      followFall(total_.data(), c_.of(samples[n]), c_.stride, before[n], after[n]);
    // Each step rounds twice, each time by at most one unit of a value no larger than the scale.
    const double steps = 2.02 * kUnit * double(samples.size());
    // The total in sample order lies within gamma_ of the real sum, the running total within error_.
    for (size_t a = 0; a < c_.stride; ++a) {
      inOrder_[a] = 0;
      error_[a] += steps * scale_[a];
      slack_[a] = 1.01 * (error_[a] + gamma_ * (total_[a] + error_[a]));
    }
  }

  // Narrows the remaining swatches to those whose total in sample order may be the least, and returns
  // bounds of that least total.
  struct Reach {
    double lo, hi;
  };
  Reach reach(const std::vector<int>& remaining) {
    // No total in sample order exceeds the ceiling; a swatch whose total cannot reach it cannot win.
    Reach r{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (int a : remaining) r.hi = std::min(r.hi, total_[a] + slack_[a]);
    contenders_.clear();
    for (int a : remaining) {
      double lo = total_[a] - slack_[a];
      if (lo > r.hi) continue;
      contenders_.push_back(a);
      r.lo = std::min(r.lo, lo);
    }
    return r;
  }

  // The contender with the strictly smallest total in sample order (the first in remaining order on
  // ties), or -1 when there is none; `total` is its total in sample order, unless it was the only
  // contender and `exact` is false. Many contenders are summed again all at once.
  int winner(const std::vector<float>& best, bool exact, double& total) {
    total = std::numeric_limits<double>::infinity();
    if (contenders_.size() == 1 && !exact) return contenders_[0];
    if (contenders_.size() * kManyContenders > c_.stride) sumAll(best);
    int candidate = -1;
    for (int a : contenders_) {
      if (!inOrder_[a]) sumInOrder(a, best);
      if (total_[a] < total) {
        total = total_[a];
        candidate = a;
      }
    }
    return candidate;
  }

 private:
  void sumInOrder(int a, const std::vector<float>& best) {
    double sum = 0;
    for (size_t k = 0; k < c_.samples; ++k) {
      float v = c_.of(k)[a];
      sum += static_cast<double>(v < best[k] ? v : best[k]);
    }
    total_[a] = sum;
    error_[a] = gamma_ * sum;
    slack_[a] = 0;
    inOrder_[a] = 1;
  }

  const CostTable& c_;
  // Per swatch: the running total, a bound of its distance from the real sum of its terms, a value
  // no term or total exceeds, and how far the total in sample order may lie from the running total.
  std::vector<double> total_, error_, scale_, slack_;
  std::vector<uint8_t> inOrder_;
  std::vector<int> contenders_;
  double gamma_;  // bound of the relative error of a sum of the samples' terms in any order
  bool first_ = true;
};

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

// The sum of best in sample order, followed like the totals: a running sum within a bound of the sum
// in sample order, which is formed again only where a test needs it.
class BestSum {
 public:
  // The sum in sample order; the first (finite) one bounds every later term and sum.
  void sumInOrder(const std::vector<float>& best) {
    value_ = 0;
    for (float v : best) value_ += v;
    slack_ = 0;
    if (scale_ == 0) scale_ = value_ * 1.01;
    gamma_ = 1.01 * double(best.size() + 2) * kUnit;
    error_ = gamma_ * value_;
  }
  void follow(const std::vector<float>& before, const std::vector<float>& after) {
    for (size_t n = 0; n < before.size(); ++n)
      value_ += static_cast<double>(after[n]) - static_cast<double>(before[n]);
    error_ += 2.02 * kUnit * double(before.size()) * scale_;
    slack_ = 1.01 * (error_ + gamma_ * (value_ + error_));
  }
  double value() const { return value_; }
  double slack() const { return slack_; }
  double inOrder(const std::vector<float>& best) {
    if (slack_ != 0) sumInOrder(best);
    return value_;
  }

 private:
  double value_ = std::numeric_limits<double>::infinity(), error_ = 0, slack_ = 0, scale_ = 0, gamma_ = 0;
};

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
      double sum = bestSum.value(), margin = bestSum.slack() + 1e-12 * (sum + std::fabs(reach.hi));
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
  std::vector<std::vector<size_t>> groups(chosen.size()), before(chosen.size());
  std::vector<double> losses(chosen.size() * c.stride);  // per position: every swatch's group loss
  for (int pass = 0; pass < 4; ++pass) {
    std::swap(groups, before);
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
      if (pass == 0 || groups[p] != before[p]) {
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
