// The pure formats: the log line halves, CSV records and file names.
#include "logs/log_formats.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

// Pins the exact text of the log and CSV formats. The functions get everything as arguments, so no
// fake clock or files are needed.
TEST(LogFormats, FileNamesCarryTheProgramAndTheStamp) {
  EXPECT_EQ(log_file_name("meter45", "20260304_050607", ".csv"), "meter45_20260304_050607.csv");
}

TEST(LogFormats, LogLineIs56CharactersAndALineEnd) {
  const std::string line =
      log_line_start("12-13-2025", "15:45:02") + log_line_values("+1.2345", "mV", "+0.0000", "Hz");
  // mV and six spaces of its field, then three spaces; Hz and six spaces.
  EXPECT_EQ(line, "12-13-2025 15:45:02  +1.2345 mV" + std::string(6 + 3, ' ') + "+0.0000 Hz" +
                      std::string(6, ' ') + "\r\n");
  // The start half is 10 + 1 + 8 + 2 = 21 characters, the values half 7 + 1 + 8 + 3 + 7 + 1 + 8 =
  // 35, and CR LF makes 58.
  EXPECT_EQ(line.size(), 58u);
  // Values are cut to 7 characters and units to 8; empty ones are padded, so the columns stay in
  // place.
  EXPECT_EQ(log_line_values("+1.23456", "ABCDEFGHIJ", "", ""),
            "+1.2345 ABCDEFGH" + std::string(3 + 7 + 1 + 8, ' ') + "\r\n");
}

TEST(LogFormats, CsvRecordNumbers) {
  struct Case {
    int32_t number;
    std::string start;
  };
  // A number that isn't negative has a space where the minus sign would stand.
  for (const Case& c : {Case{1, " 1 ,"}, Case{0, " 0 ,"}, Case{2147483647, " 2147483647 ,"},
                        Case{-2147483647 - 1, "-2147483648 ,"}}) {
    EXPECT_EQ(csv_record(c.number, "d", "t", "", "", "", ""), c.start + "d,t,,,,\r\n");
  }
}

TEST(LogFormats, CsvFieldsAreQuotedOnlyWhenTheyWouldBreakTheRecord) {
  struct Case {
    std::string text;
    std::string out;
  };
  // A comma, quote or line feed forces quotes, and an inner quote is doubled.
  for (const Case& c : {Case{"+1.2345", "+1.2345"}, Case{"", ""}, Case{"k\xEA", "k\xEA"},
                        Case{"ADC, +3.0E+0 OHMS", "\"ADC, +3.0E+0 OHMS\""},
                        Case{"a\"b", "\"a\"\"b\""}, Case{"a\nb", "\"a\nb\""}}) {
    EXPECT_EQ(csv_field(c.text), c.out);
  }
}

}  // namespace
}  // namespace dialwise
