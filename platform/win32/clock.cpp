// The real clock on Windows: GetLocalTime, the UTC clock with the local offset, the
// performance counter (GetTickCount64 moves in 15.6 ms steps, too coarse to pace the
// loop by) and Sleep. The system's
// timer runs at a millisecond while the program lives (timeBeginPeriod), so a sleep
// of the loop's pace ends when it should rather than on the next 15.6 ms tick.
#include "platform/win32/platform_services.h"

#include <windows.h>
#include <timeapi.h>

namespace dialwise::platform::win32 {
namespace {

class WindowsClock final : public Clock {
 public:
  WindowsClock() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);  // never fails on Windows XP and later
    frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1000;
    timeBeginPeriod(1);
  }
  ~WindowsClock() override { timeEndPeriod(1); }

  LocalTime local_time() override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }

  // The system's UTC clock and the local offset in force now (daylight saving
  // included): what the local file time adds to the UTC one.
  WallTime wall_time() override {
    FILETIME utc{};
    GetSystemTimeAsFileTime(&utc);
    FILETIME local{};
    FileTimeToLocalFileTime(&utc, &local);
    const int64_t utc_ticks = ticks_of(utc);  // 100 ns since 1601-01-01
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;
    return {(utc_ticks - kTicksFrom1601To1970) / 10000,
            static_cast<int>((ticks_of(local) - utc_ticks) / 10000000)};
  }

  int64_t monotonic_ms() override {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so the product never overflows.
    const int64_t ticks = now.QuadPart;
    return ticks / frequency_ * 1000 + ticks % frequency_ * 1000 / frequency_;
  }

  int64_t monotonic_us() override {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart;
    return ticks / frequency_ * 1000000 + ticks % frequency_ * 1000000 / frequency_;
  }

  void sleep_ms(int64_t ms) override {
    if (ms <= 0) return;
    Sleep(static_cast<DWORD>(ms));
  }

 private:
  static int64_t ticks_of(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
  }

  int64_t frequency_ = 1000;  // counts per second
};

}  // namespace

Clock& win32_clock() {
  static WindowsClock clock;
  return clock;
}

}  // namespace dialwise::platform::win32
