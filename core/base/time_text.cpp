// Date and time texts.
#include "core/base/time_text.h"

#include <cstdio>
#include <string_view>

namespace dialwise {
namespace {

// Three letters a month without separators, so a name's place follows from its number: March
// starts at (3 - 1) * 3 = 6.
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

// The format must take exactly one int. Its width is a minimum: with "%02d", 7 gives "07" and 123
// stays "123".
std::string padded(int number, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

std::string two_digits(int number) { return padded(number, "%02d"); }
std::string four_digits(int number) { return padded(number, "%04d"); }

std::string date_text(const LocalTime& t) {
  return two_digits(t.month) + "-" + two_digits(t.day) + "-" + four_digits(t.year);
}

std::string time_text(const LocalTime& t) {
  return two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
}

// Largest unit first at fixed widths, so four-digit years sort by time as plain text:
// 20240309_070502.
std::string stamp_text(const LocalTime& t) {
  return four_digits(t.year) + two_digits(t.month) + two_digits(t.day) + "_" + two_digits(t.hour) +
         two_digits(t.minute) + two_digits(t.second);
}

std::string page_date(const LocalTime& t) {
  // A month outside 1..12 cannot come from the system clock; it gets no name.
  std::string_view month;
  // The range check also keeps the subtraction from going negative before the cast. Month 13
  // leaves the name empty, as in "09--2024".
  if (t.month >= 1 && t.month <= 12) month = kMonthNames.substr(static_cast<size_t>(t.month - 1) * 3, 3);
  return two_digits(t.day) + "-" + std::string(month) + "-" + four_digits(t.year);
}

}  // namespace dialwise
