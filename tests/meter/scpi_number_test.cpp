// The meter's numbers read exactly, and rounded on their own decimal digits.
#include "meter/scpi_number.h"

#include <gtest/gtest.h>

namespace dialwise::scpi {
namespace {

// Follows a number from text to display: parse_decimal splits it into sign, digits and power of
// ten, and fixed_digits and leading_power work on that result. Rounding thus acts on the decimal
// digits the meter sent, not on the nearest double.
TEST(ScpiNumber, ReadsExactly) {
  struct Case {
    std::string text;
    bool negative;
    std::string digits;
    // The power of the last digit, with zeros at both ends removed first. "-2.758856E-05" has six
    // decimals, so 2758856 goes with -5 - 6 = -11. Zero has no digits and power 0.
    int power;
    double value;
  };
  const Case cases[] = {
      {"+1.23456789E+00", false, "123456789", -8, 1.23456789},
      {"-2.758856E-05", true, "2758856", -11, -2.758856e-05},
      {"+9.90000000E+37", false, "99", 36, 9.9e37},
      {"1E+9", false, "1", 9, 1e9},
      {"50", false, "5", 1, 50},
      {".5", false, "5", -1, 0.5},
      {"1.", false, "1", 0, 1},
      {"-0.000", true, "", 0, -0.0},
      {"0001200e-2", false, "12", 0, 12},
      {"1e-400", false, "1", -400, 0},  // below what a double holds: zero
  };
  for (const Case& c : cases) {
    const std::optional<DecimalNumber> n = parse_decimal(c.text);
    ASSERT_TRUE(n.has_value()) << c.text;
    EXPECT_EQ(n->negative, c.negative) << c.text;
    EXPECT_EQ(n->digits, c.digits) << c.text;
    EXPECT_EQ(n->power, c.power) << c.text;
    // -0.0 and 0.0 compare equal, so the sign of a zero is checked only through negative.
    EXPECT_EQ(n->value, c.value) << c.text;
  }
  // Too large is refused (1e400), whereas too small reads as zero (1e-400 above). The text must be
  // a number from end to end, without blanks, and 61 digits are too many.
  const std::string bad_texts[] = {
      "",   "+",   "-",    ".",        "E5",    "1E",   "1E+", "1.2.3", " 1",
      "1 ", "1,2", "0x10", "1E+12345", "1e400", "NONe", "+-1", "1E5.0", std::string(61, '1')};
  for (const std::string& bad : bad_texts) {
    EXPECT_FALSE(parse_decimal(bad).has_value()) << bad;
  }
}

TEST(ScpiNumber, RoundsHalfAwayFromZeroOnTheDigitsSent) {
  struct Case {
    std::string text;
    // Powers of ten the number is multiplied by before rounding: 3 turns volts into millivolts, -3
    // into kilovolts.
    int shift;
    int decimals;
    // Without a sign, also for negative numbers; the caller has to add it from negative.
    std::string fixed;
  };
  const Case cases[] = {
      {"+1.23456789E+00", 0, 4, "1.2346"},
      {"+1.23455000E+00", 0, 4, "1.2346"},  // a half: away from zero, whatever the double is
      {"-1.23455000E+00", 0, 4, "1.2346"},
      {"+1.23454999E+00", 0, 4, "1.2345"},
      {"+9.99996E+00", 0, 4, "10.0000"},  // the carry runs through the nines
      {"+9.99996E+00", 0, 0, "10"},
      {"+1.23456789E-02", 3, 3, "12.346"},  // in thousandths: mV
      {"-2.758856E-05", 3, 3, "0.028"},
      {"-2.758856E-05", 0, 4, "0.0000"},
      {"+5E-05", 0, 4, "0.0001"},
      {"+4E-05", 0, 4, "0.0000"},
      {"+9E-06", 0, 4, "0.0000"},  // two places beyond the last decimal
      {"0", 0, 3, "0.000"},
      {"+1.2E+03", -3, 4, "1.2000"},
      {"+1.2E+03", 0, 0, "1200"},
      {"+5E-01", 0, 0, "1"},
      {"+4.9E-01", 0, 0, "0"},
      {"123", 0, -2, "123"},  // no decimals below zero
  };
  for (const Case& c : cases) {
    const std::optional<DecimalNumber> n = parse_decimal(c.text);
    ASSERT_TRUE(n.has_value()) << c.text;
    EXPECT_EQ(fixed_digits(*n, c.shift, c.decimals), c.fixed) << c.text << " " << c.decimals;
  }
}

TEST(ScpiNumber, LeadingPower) {
  // The power of the first digit: 1.2E+3 is held as 12 with power 2, so 2 + 2 - 1 = 3. Zero has no
  // first digit and gives nullopt.
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"1.2E+3", 3}, {"0.05", -2},          {"9.99", 0},
      {"10", 1},     {"-2.758856E-05", -5}, {"0.0", std::nullopt},
  };
  for (const auto& [text, power] : cases)
    EXPECT_EQ(leading_power(*parse_decimal(text)), power) << text;
}

}  // namespace
}  // namespace dialwise::scpi
