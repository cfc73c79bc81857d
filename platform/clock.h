// The clocks the program reads: the local date and time, a monotonic millisecond
// clock, and sleeping. Behind an interface so tests can run on a fake clock.
#pragma once

#include <cstdint>

namespace dialwise::platform {

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime local_time() = 0;
  virtual int64_t monotonic_ms() = 0;
  virtual void sleep_ms(int64_t ms) = 0;
};

// The process-wide clock: the real one unless a test installed another.
Clock& clock();
void use_clock(Clock* replacement);  // nullptr restores the real clock

}  // namespace dialwise::platform
