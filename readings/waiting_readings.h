// The readings that came while an error box was up, in order of arrival, until the
// box is answered. Bounded: a box left up longer than the bound gives up its oldest
// readings first, and counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/reading.h"

namespace dialwise {

// 15 minutes of a meter sending 20 readings a second.
inline constexpr size_t kMostWaitingReadings = 15 * 60 * 20;

class WaitingReadings {
 public:
  explicit WaitingReadings(size_t most = kMostWaitingReadings) : most_(most) {}

  // Adds the reading behind the others; the oldest goes when the bound is reached.
  void push(const Reading& reading);
  bool empty() const { return readings_.empty(); }
  size_t size() const { return readings_.size(); }
  // The oldest reading, taken out.
  Reading take();
  // Readings given up to the bound since the start.
  uint64_t dropped() const { return dropped_; }

 private:
  size_t most_;
  std::deque<Reading> readings_;
  uint64_t dropped_ = 0;
};

}  // namespace dialwise
