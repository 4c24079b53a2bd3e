// The costs of swatch selection and the greedy totals over them, kept up to date as the best cost of
// each sample falls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fit.hpp"

namespace tovel {

// Swatches are handled by their position in allow. The costs (weight x loss) are kept by sample: the
// values of every allowed swatch side by side, then padding up to a whole group of lanes (as in
// SwatchChannels), so that one pass over a sample's values serves all swatches at once.
struct CostTable {
  size_t samples = 0, stride = 0;
  std::unique_ptr<float[]> values;  // every value is written before it is read

  CostTable(size_t samples, size_t swatches)
      : samples(samples), stride((swatches + kLanes - 1) / kLanes * kLanes), values(new float[samples * stride]) {}
  float* of(size_t sample) { return &values[sample * stride]; }
  const float* of(size_t sample) const { return &values[sample * stride]; }
};

// The costs of the samples against the allowed swatches: storeF32(weight x sourceLoss).
CostTable costTable(const Run& run, const Samples& s, const std::vector<int>& allow);

// Adds each of one sample's costs to its swatch's sum (stride of them).
void addCosts(double* sums, const float* costs, size_t stride);

// The greedy total of every swatch: the sum, in sample order, of min(its cost, best). Summing every
// swatch again after each choice is what costs; but a choice changes best only on the samples the
// chosen swatch shows better, and the totals can follow those samples alone. A total that followed
// equals the sum in sample order only to within a bound of the rounding (its slack), so before a
// choice every swatch that the bounds cannot rule out is summed again in sample order: the choice,
// and the total it reports, are the plain rule's.
class GreedyTotals {
 public:
  explicit GreedyTotals(const CostTable& c);

  // Every total summed again in sample order. The first call (best still infinite) gives the largest
  // totals: no later term or total exceeds them.
  void sumAll(const std::vector<float>& best);

  // The totals follow best falling from `before` to `after` on each of the given samples.
  void follow(const std::vector<size_t>& samples, const std::vector<float>& before, const std::vector<float>& after);

  // Narrows the remaining swatches to those whose total in sample order may be the least, and returns
  // bounds of that least total.
  struct Reach {
    double lo, hi;
  };
  Reach reach(const std::vector<int>& remaining);

  // The contender of the last reach with the strictly smallest total in sample order (the first in
  // remaining order on ties), or -1 when there is none; `total` is its total in sample order, unless
  // it was the only contender and `exact` is false.
  int winner(const std::vector<float>& best, bool exact, double& total);

  double running(int a) const { return total_[a]; }
  // How far the total in sample order may lie from the running total (zero when it is that sum).
  double slack(int a) const { return slack_[a]; }

 private:
  void sumInOrder(int a, const std::vector<float>& best);

  const CostTable& c_;
  // Per swatch: the running total, a bound of its distance from the real sum of its terms, a value no
  // term or total exceeds, and the slack.
  std::vector<double> total_, error_, scale_, slack_;
  std::vector<uint8_t> inOrder_;
  std::vector<int> contenders_;
  double gamma_;  // bound of the relative error of a sum of the samples' terms in any order
  bool first_ = true;
};

// The sum of best in sample order, followed like the totals: a running sum within its slack of the
// sum in sample order, which is formed again only where a test needs it.
class BestSum {
 public:
  // The sum in sample order; the first one (best finite) bounds every later term and sum.
  void sumInOrder(const std::vector<float>& best);
  void follow(const std::vector<float>& before, const std::vector<float>& after);
  double running() const { return value_; }
  double slack() const { return slack_; }
  double inOrder(const std::vector<float>& best);

 private:
  double value_ = 0, error_ = 0, slack_ = 0, scale_ = 0, gamma_ = 0;
};

}  // namespace tovel
