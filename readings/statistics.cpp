// Welford's update: each value moves the mean by its share of the distance, and the
// sum of squares grows by the product of its distances from the old and new mean.
#include "readings/statistics.h"

#include <algorithm>
#include <cmath>

namespace dialwise {

void RunStatistics::add(double value) {
  if (count_ == 0) {
    minimum_ = maximum_ = value;
  } else {
    minimum_ = std::min(minimum_, value);
    maximum_ = std::max(maximum_, value);
  }
  ++count_;
  const double before = value - mean_;
  mean_ += before / static_cast<double>(count_);
  squares_ += before * (value - mean_);
}

double RunStatistics::standard_deviation() const {
  if (count_ < 2) return 0;
  return std::sqrt(std::max(0.0, squares_ / static_cast<double>(count_ - 1)));
}

}  // namespace dialwise
