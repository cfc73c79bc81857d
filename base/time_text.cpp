// Date and time texts.
#include "base/time_text.h"

#include <cstdio>
#include <string_view>

namespace dialwise {
namespace {

// Three letters per month with no separators, so month m starts at (m - 1) * 3: March is at 6.
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

// The format must consume exactly one int. Its width is a minimum: 123 with "%02d" stays "123".
std::string padded(int number, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

std::string two_digits(int number) { return padded(number, "%02d"); }

namespace {

struct LocalMoment {
  LocalTime time;
  int millisecond = 0;
};

LocalMoment local_moment(const WallTime& t) {
  // Days since 1970 to a civil date (the proleptic Gregorian calendar, in eras of
  // 400 years that start on 1 March so the leap day comes last).
  const int64_t local_ms = t.unix_ms + static_cast<int64_t>(t.utc_offset_s) * 1000;
  int64_t days = local_ms / 86'400'000;
  int64_t ms_of_day = local_ms % 86'400'000;
  // Division truncates toward zero, so a moment before 1970 leaves a negative remainder. For -1
  // ms, day 0 becomes day -1 and the time of day 86,399,999 ms.
  if (ms_of_day < 0) {
    ms_of_day += 86'400'000;
    --days;
  }
  // Shifts day 0 from 1 January 1970 to 1 March of year 0, where an era starts.
  const int64_t z = days + 719'468;
  // The subtraction makes the division round down for negative z: -1 falls in era -1, as its day
  // 146,096.
  const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const int64_t day_of_era = z - era * 146'097;
  // Takes the leap days out before dividing by 365, so the era's last day, 146,096, gives 145,999
  // / 365 = 399 and not 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0. Day 31 gives 157 / 153 = 1, April, and the day formula below
  // then gives 31 - 31 + 1 = 1.
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  LocalMoment m;
  m.time.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  m.time.month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  // January and February end a year that began in March, so their calendar year is one higher.
  m.time.year = static_cast<int>(year_of_era + era * 400 + (m.time.month <= 2 ? 1 : 0));
  m.time.hour = static_cast<int>(ms_of_day / 3'600'000);
  m.time.minute = static_cast<int>(ms_of_day / 60'000 % 60);
  m.time.second = static_cast<int>(ms_of_day / 1000 % 60);
  m.millisecond = static_cast<int>(ms_of_day % 1000);
  return m;
}

}  // namespace

LocalTime local_time_at(const WallTime& t) { return local_moment(t).time; }

std::string iso8601_text(const WallTime& t) {
  const LocalMoment m = local_moment(t);
  // The sign is printed separately, so the division works on the magnitude: -19,800 s is 330
  // minutes, "-05:30".
  const int offset_minutes = (t.utc_offset_s < 0 ? -t.utc_offset_s : t.utc_offset_s) / 60;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", m.time.year,
                m.time.month, m.time.day, m.time.hour, m.time.minute, m.time.second, m.millisecond,
                t.utc_offset_s < 0 ? '-' : '+', offset_minutes / 60, offset_minutes % 60);
  return text;
}

std::string four_digits(int number) { return padded(number, "%04d"); }

std::string date_text(const LocalTime& t) {
  return two_digits(t.month) + "-" + two_digits(t.day) + "-" + four_digits(t.year);
}

std::string time_text(const LocalTime& t) {
  return two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
}

std::string stamp_text(const LocalTime& t) {
  return four_digits(t.year) + two_digits(t.month) + two_digits(t.day) + "_" + two_digits(t.hour) +
         two_digits(t.minute) + two_digits(t.second);
}

std::string page_date(const LocalTime& t) {
  // A month outside 1..12 cannot come from the system clock; it gets no name.
  std::string_view month;
  // Without this check, month 0 would wrap to a huge offset and substr would throw.
  if (t.month >= 1 && t.month <= 12)
    month = kMonthNames.substr(static_cast<size_t>(t.month - 1) * 3, 3);
  return two_digits(t.day) + "-" + std::string(month) + "-" + four_digits(t.year);
}

}  // namespace dialwise
