// The numbers of SCPI replies ("+1.23456789E+00", "-2.758856E-05", "50") read
// exactly as decimals, so that rounding them to the digits a meter shows is done on
// the digits the meter sent, not on a binary fraction near them. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dialwise::scpi {

// sign x digits x 10^power, exactly as sent; digits without leading zeros ("" for
// zero). `value` is the nearest double.
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  int power = 0;
  double value = 0;
};

// The whole text as one number: an optional sign, digits with an optional point (at
// least one digit), an optional exponent (E or e, an optional sign, 1 to 4 digits).
// No blanks inside. None for anything else, for more than 60 digits, or for a number
// beyond what a double holds.
std::optional<DecimalNumber> parse_decimal(std::string_view text);

// The magnitude of number x 10^shift in fixed notation with `decimals` digits after
// the point (none and no point for 0), rounded half away from zero: "123.46". No sign.
std::string fixed_digits(const DecimalNumber& number, int shift, int decimals);

// The power of ten of the number's leading digit (0 for 1 to 9.99..., -3 for 0.001);
// none for zero.
std::optional<int> leading_power(const DecimalNumber& number);

}  // namespace dialwise::scpi
