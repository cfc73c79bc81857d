// A reading of the local calendar clock, as the logs, the table and the page show it.
#pragma once

#include <cstdint>

namespace dialwise {

struct LocalTime {
  int year = 0;   // four digits
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  bool operator==(const LocalTime&) const = default;
};

// The calendar time as other programs read it: milliseconds since 1970-01-01 UTC,
// and the local offset from UTC at that moment.
struct WallTime {
  int64_t unix_ms = 0;
  int utc_offset_s = 0;  // east of Greenwich positive (+02:00 is 7200)
  bool operator==(const WallTime&) const = default;
};

}  // namespace dialwise
