// A clock for tests: time stands still until someone sleeps or advances it.
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace dialwise::testing {

class FakeClock final : public platform::Clock {
 public:
  LocalTime local_time() override { return now; }
  int64_t monotonic_ms() override { return ms; }
  void sleep_ms(int64_t duration) override {
    if (duration > 0) {
      ms += duration;
      slept_ms += duration;
    }
  }

  LocalTime now{2025, 12, 13, 15, 45, 2};
  int64_t ms = 1000000;
  int64_t slept_ms = 0;
};

}  // namespace dialwise::testing
