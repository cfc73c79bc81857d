// Statistics of a run of readings: count, minimum, maximum, mean and standard
// deviation in Welford's running form (one pass, no stored values, no loss of
// precision when the values sit far from zero), with overloads counted apart.
#pragma once

#include <cstdint>

namespace dialwise {

class RunStatistics {
 public:
  void add(double value);
  void add_overload() { ++overloads_; }
  void clear() { *this = RunStatistics(); }

  int64_t count() const { return count_; }  // values, overloads not included
  int64_t overloads() const { return overloads_; }
  double minimum() const { return minimum_; }  // meaningful when count() > 0
  double maximum() const { return maximum_; }
  double mean() const { return mean_; }
  // The sample standard deviation (n - 1 in the divisor); 0 for fewer than two values.
  double standard_deviation() const;

 private:
  int64_t count_ = 0;
  int64_t overloads_ = 0;
  double minimum_ = 0;
  double maximum_ = 0;
  double mean_ = 0;
  double squares_ = 0;  // sum of squared distances from the running mean
};

}  // namespace dialwise
