// The Windows clock: the local date and time as the system keeps it, and a
// millisecond clock that never runs backwards.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/platform_services.h"

namespace dialwise::platform::win32 {
namespace {

TEST(Win32Clock, LocalTimeIsTheSystemsLocalTime) {
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const LocalTime now = win32_clock().local_time();
  SYSTEMTIME after{};
  GetLocalTime(&after);
  // The same reading unless a second boundary fell between the calls.
  const bool same_as_before = now.year == before.wYear && now.month == before.wMonth &&
                              now.day == before.wDay && now.hour == before.wHour &&
                              now.minute == before.wMinute && now.second == before.wSecond;
  const bool same_as_after = now.year == after.wYear && now.month == after.wMonth &&
                             now.day == after.wDay && now.hour == after.wHour &&
                             now.minute == after.wMinute && now.second == after.wSecond;
  EXPECT_TRUE(same_as_before || same_as_after);
}

TEST(Win32Clock, WallTimeIsTheSystemsUtcClockWithTheLocalOffset) {
  FILETIME before{};
  GetSystemTimeAsFileTime(&before);
  const WallTime now = win32_clock().wall_time();
  FILETIME after{};
  GetSystemTimeAsFileTime(&after);
  const auto unix_ms = [](const FILETIME& t) {
    const int64_t ticks =
        static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
    return (ticks - 116444736000000000LL) / 10000;
  };
  EXPECT_GE(now.unix_ms, unix_ms(before));
  EXPECT_LE(now.unix_ms, unix_ms(after));
  // The offset is what separates the local clock from UTC now, in whole minutes.
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = GetTimeZoneInformation(&zone);
  const LONG bias =
      zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
  EXPECT_EQ(now.utc_offset_s, -bias * 60);
  EXPECT_EQ(now.utc_offset_s % 60, 0);
}

TEST(Win32Clock, TheMillisecondClockNeverRunsBackwards) {
  Clock& clock = win32_clock();
  int64_t last = clock.monotonic_ms();
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = clock.monotonic_ms();
    ASSERT_GE(now, last);
    last = now;
  }
  clock.sleep_ms(1);
  EXPECT_GE(clock.monotonic_ms(), last);
  clock.sleep_ms(0);
  clock.sleep_ms(-5);  // nothing to sleep, and no wait for it
}

}  // namespace
}  // namespace dialwise::platform::win32
