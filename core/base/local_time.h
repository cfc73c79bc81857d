// A reading of the local calendar clock, as the logs, the table and the page show it.
#pragma once

namespace dialwise {

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

}  // namespace dialwise
