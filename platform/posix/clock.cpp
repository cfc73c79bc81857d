// The real clock: localtime_r, CLOCK_MONOTONIC and nanosleep (cut short only by a
// signal that ends the program).
#include "platform/posix/platform_services.h"

#include <cerrno>
#include <ctime>

#include "platform/posix/ending_signals.h"

namespace dialwise::platform::posix {
namespace {

class PosixClock final : public Clock {
 public:
  LocalTime local_time() override {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
  }

  WallTime wall_time() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    localtime_r(&now.tv_sec, &parts);
    return {static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
            static_cast<int>(parts.tm_gmtoff)};
  }

  int64_t monotonic_ms() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  int64_t monotonic_us() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  }

  void sleep_ms(int64_t ms) override {
    if (ms <= 0) return;
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // A signal that interrupts the sleep does not shorten it, unless it asks the
    // program to end: then the program must see that now, not after the sleep.
    while (nanosleep(&left, &left) != 0 && errno == EINTR && !ending_signal_received()) {
    }
  }
};

}  // namespace

Clock& posix_clock() {
  static PosixClock clock;
  return clock;
}

}  // namespace dialwise::platform::posix
