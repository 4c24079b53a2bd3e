// The cost table and the greedy totals of swatch selection.
//
// Rounding: one double operation is off by at most one unit (2^-53) of its result. A running total
// is the sum in sample order it started from, plus two rounded steps for each sample followed since,
// each of a value no larger than the scale; the sum in sample order of n terms lies within about
// n units of the real sum. The bounds carry a margin of a hundredth above that.
#include "fit_totals.hpp"

#include <algorithm>
#include <limits>

#include "stores.hpp"

namespace tovel {

namespace {

constexpr double kUnit = 0x1p-53;

// Summing one swatch in sample order reads its costs far apart; summing every swatch at once reads
// them in order. Past one contender in this many swatches, all are summed at once.
constexpr size_t kManyContenders = 16;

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

}  // namespace

CostTable costTable(const Run& run, const Samples& s, const std::vector<int>& allow) {
  const SwatchChannels swatches(run, allow);
  CostTable c(s.size(), allow.size());
  for (size_t k = 0; k < c.samples; ++k) {
    const double source[6] = {s.rgb[k][0], s.rgb[k][1], s.rgb[k][2], s.lab[k].L, s.lab[k].a, s.lab[k].b};
    const double weight = s.weight[k];
    measureLosses(source, swatches, 0, c.stride / kLanes, c.of(k), [weight](double loss) { return storeF32(weight * loss); });
  }
  return c;
}

void addCosts(double* __restrict sums, const float* __restrict costs, size_t stride) {
  for (size_t a = 0; a < stride; a += kLanes)
    for (size_t j = 0; j < kLanes; ++j) sums[a + j] += static_cast<double>(costs[a + j]);
}

GreedyTotals::GreedyTotals(const CostTable& c)
    : c_(c), total_(c.stride), error_(c.stride), scale_(c.stride), slack_(c.stride), inOrder_(c.stride),
      gamma_(1.01 * double(c.samples + 2) * kUnit) {}

void GreedyTotals::sumAll(const std::vector<float>& best) {
  std::fill(total_.begin(), total_.end(), 0.0);
  for (size_t k = 0; k < c_.samples; ++k) addLeast(total_.data(), c_.of(k), c_.stride, best[k]);
  for (size_t a = 0; a < c_.stride; ++a) {
    inOrder_[a] = 1;
    slack_[a] = 0;
    error_[a] = gamma_ * total_[a];
    if (first_) scale_[a] = total_[a] * (1 + 2 * gamma_);
  }
  first_ = false;
}

void GreedyTotals::follow(const std::vector<size_t>& samples, const std::vector<float>& before,
                          const std::vector<float>& after) {
  for (size_t n = 0; n < samples.size(); ++n) followFall(total_.data(), c_.of(samples[n]), c_.stride, before[n], after[n]);
  const double steps = 2.02 * kUnit * double(samples.size());
  for (size_t a = 0; a < c_.stride; ++a) {
    inOrder_[a] = 0;
    error_[a] += steps * scale_[a];
    slack_[a] = 1.01 * (error_[a] + gamma_ * (total_[a] + error_[a]));
  }
}

GreedyTotals::Reach GreedyTotals::reach(const std::vector<int>& remaining) {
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

int GreedyTotals::winner(const std::vector<float>& best, bool exact, double& total) {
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

void GreedyTotals::sumInOrder(int a, const std::vector<float>& best) {
  double sum = 0;
  for (size_t k = 0; k < c_.samples; ++k) sum += static_cast<double>(std::min(best[k], c_.of(k)[a]));
  total_[a] = sum;
  error_[a] = gamma_ * sum;
  slack_[a] = 0;
  inOrder_[a] = 1;
}

void BestSum::sumInOrder(const std::vector<float>& best) {
  value_ = 0;
  for (float v : best) value_ += v;
  gamma_ = 1.01 * double(best.size() + 2) * kUnit;
  if (scale_ == 0) scale_ = value_ * (1 + 2 * gamma_);
  error_ = gamma_ * value_;
  slack_ = 0;
}

void BestSum::follow(const std::vector<float>& before, const std::vector<float>& after) {
  for (size_t n = 0; n < before.size(); ++n) value_ += static_cast<double>(after[n]) - static_cast<double>(before[n]);
  error_ += 2.02 * kUnit * double(before.size()) * scale_;
  slack_ = 1.01 * (error_ + gamma_ * (value_ + error_));
}

double BestSum::inOrder(const std::vector<float>& best) {
  if (slack_ != 0) sumInOrder(best);
  return value_;
}

}  // namespace tovel
