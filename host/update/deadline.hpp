// A point in time by which a piece of work must be done, on the steady clock.
#pragma once

#include <chrono>

namespace tovel::update {

using Clock = std::chrono::steady_clock;

class Deadline {
 public:
  explicit Deadline(Clock::time_point at) : at_(at) {}
  static Deadline after(Clock::duration span) { return Deadline(Clock::now() + span); }

  bool passed() const { return Clock::now() >= at_; }
  // Zero once passed.
  Clock::duration remaining() const {
    const auto left = at_ - Clock::now();
    return left > Clock::duration::zero() ? left : Clock::duration::zero();
  }
  Clock::time_point at() const { return at_; }

 private:
  Clock::time_point at_;
};

inline constexpr const char* kDeadlinePassed = "the update took longer than 300 seconds";

}  // namespace tovel::update
