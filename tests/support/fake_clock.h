// A clock for tests: time stands still until someone sleeps or advances it.
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace dialwise::testing {

class FakeClock final : public platform::Clock {
 public:
  LocalTime local_time() override { return now; }
  // The wall clock runs with the monotonic one, from wall_at_start.
  WallTime wall_time() override {
    return {wall_at_start.unix_ms + (ms - 1000000), wall_at_start.utc_offset_s};
  }
  int64_t monotonic_ms() override { return ms; }
  void sleep_ms(int64_t duration) override {
    if (duration > 0) {
      ms += duration;
      slept_ms += duration;
    }
  }

  LocalTime now{2025, 12, 13, 15, 45, 2};
  WallTime wall_at_start{1765637102000, 3600};  // 2025-12-13T15:45:02+01:00
  int64_t ms = 1000000;
  int64_t slept_ms = 0;
};

}  // namespace dialwise::testing
