// Dates, times and fixed-width fields as the table, the logs and the page write them.
#include "base/time_text.h"

#include <gtest/gtest.h>

#include "base/text_field.h"

namespace dialwise {
namespace {

TEST(TimeText, DateTimeAndStampArePaddedWithZeros) {
  // The fields run year, month, day, hour, minute, second. With month 3 and day 4, the expected
  // text shows that date_text puts the month first, while stamp_text starts with the year.
  const LocalTime t{2026, 3, 4, 5, 6, 7};
  EXPECT_EQ(date_text(t), "03-04-2026");
  EXPECT_EQ(time_text(t), "05:06:07");
  EXPECT_EQ(stamp_text(t), "20260304_050607");
}

TEST(TextField, FieldsCutAndPad) {
  struct Case {
    std::string text;
    size_t width;
    std::string out;
  };
  // Width counts bytes: E6 fills one of three columns, leaving one space after the A. Longer text
  // is cut, not rounded, so +1.23456 loses its final 6.
  for (const Case& c : {Case{"+1.2345", 7, "+1.2345"}, Case{"+1.23456", 7, "+1.2345"},
                        Case{"", 7, "       "}, Case{"mV", 8, "mV      "},
                        Case{"\xE6"
                             "A",
                             3,
                             "\xE6"
                             "A "}}) {
    EXPECT_EQ(field(c.text, c.width), c.out);
  }
}

TEST(TimeText, PageDateAndTimeDigitsAndMonthNames) {
  // Unlike date_text, page_date puts the day first and spells the month, so 5 January cannot be
  // mistaken for 1 May.
  const struct {
    LocalTime reading;
    const char* date;
    const char* time;
  } cases[] = {
      {{2024, 1, 5, 9, 7, 2}, "05-Jan-2024", "09:07:02"},
      {{2024, 3, 5, 0, 0, 0}, "05-Mar-2024", "00:00:00"},
      {{1999, 12, 31, 23, 59, 59}, "31-Dec-1999", "23:59:59"},
      {{2025, 6, 10, 12, 30, 45}, "10-Jun-2025", "12:30:45"},
      {{2025, 2, 1, 1, 9, 9}, "01-Feb-2025", "01:09:09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_date(c.reading), c.date);
    EXPECT_EQ(time_text(c.reading), c.time);
  }
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Months count from 1 but the array from 0, hence m - 1: month 3 picks months[2], Mar.
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(page_date({2026, m, 15, 0, 0, 0}), std::string("15-") + months[m - 1] + "-2026");
  }
}

}  // namespace
}  // namespace dialwise
