// The colours of an alarm: the primary digits, and a table row, above the high limit
// (or in overload) in red, below the low limit in blue; bright, to be seen across
// the room.
#pragma once

#include "readings/limits.h"
#include "screen/toolkit/palette.h"

namespace dialwise {

inline constexpr int kAlarmHighColour = kLightRed;
inline constexpr int kAlarmLowColour = kLightBlue;

inline int alarm_colour(Alarm alarm) {
  return alarm == Alarm::kHigh ? kAlarmHighColour : kAlarmLowColour;
}

// " (HIGH)" or " (LOW)" for the window title; empty without an alarm.
inline const char* alarm_title_mark(Alarm alarm) {
  switch (alarm) {
    case Alarm::kHigh:
      return " (HIGH)";
    case Alarm::kLow:
      return " (LOW)";
    case Alarm::kNone:
      break;
  }
  return "";
}

}  // namespace dialwise
