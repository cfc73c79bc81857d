// The clocks the program reads: the local date and time, a monotonic millisecond
// clock, and sleeping.
#pragma once

#include <cstdint>

#include "base/local_time.h"

namespace dialwise::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime local_time() = 0;
  virtual WallTime wall_time() = 0;
  virtual int64_t monotonic_ms() = 0;
  // The same clock in microseconds, for a capture's time stamps (a clock that has no
  // finer steps gives its milliseconds).
  virtual int64_t monotonic_us() { return monotonic_ms() * 1000; }
  virtual void sleep_ms(int64_t ms) = 0;
};

}  // namespace dialwise::platform
