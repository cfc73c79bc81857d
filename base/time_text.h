// Dates and times as the program writes them: the table row and the logs use
// MM-DD-YYYY and HH:MM:SS, the log names a compact stamp, the page DD-Mon-YYYY.
// Pure functions of a clock reading; the caller reads the clock.
#pragma once

#include <string>

#include "base/local_time.h"

namespace dialwise {

// The number with at least two (four) digits, leading zeros added.
std::string two_digits(int number);
std::string four_digits(int number);

// "MM-DD-YYYY".
std::string date_text(const LocalTime& t);
// "HH:MM:SS", 24-hour clock.
std::string time_text(const LocalTime& t);
// "YYYYMMDD_HHMMSS", the stamp in the log file names.
std::string stamp_text(const LocalTime& t);
// "05-Mar-2024": two-digit day, English month abbreviation, four-digit year.
std::string page_date(const LocalTime& t);
// The local calendar date and time of a moment on the calendar clock (its own
// offset applied), to the second.
LocalTime local_time_at(const WallTime& t);
// "2025-12-13T15:45:02.123+01:00": ISO 8601 local time with milliseconds and offset.
std::string iso8601_text(const WallTime& t);

}  // namespace dialwise
