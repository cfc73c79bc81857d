// The number reader behind the command line's option numbers. Digits are parsed
// here and only the final decimal-to-binary step is left to std::from_chars, so a
// user's locale (a decimal comma, say) never changes what an option means.
#include "base/number_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "base/rounding.h"

namespace dialwise {
namespace {

// Exponents beyond this are saturated; they overflow or vanish in any case, and the
// cap keeps the exponent arithmetic from wrapping.
constexpr int64_t kExponentLimit = 1'000'000'000'000;

// The value of a digit in bases up to 16, or -1 for any other character.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The letters that may open an exponent: E for single, D for double precision, and F.
bool is_exponent_letter(char c) {
  switch (c) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'F':
    case 'f':
      return true;
    default:
      return false;
  }
}

struct BasePrefix {
  char letter;  // upper case; the lower-case letter is accepted as well
  int base;
};
constexpr BasePrefix kBasePrefixes[] = {{'H', 16}, {'O', 8}, {'B', 2}};

// Digits of `base` from the start of `digits`; no digits at all read as 0.
double read_in_base(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    const int d = digit_value(c);
    if (d < 0 || d >= base) break;
    value = value * base + d;
  }
  return value;
}

double read_decimal(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  std::string mantissa;  // every digit before and after the point, in order
  for (; i < text.size() && is_decimal_digit(text[i]); ++i) mantissa += text[i];
  int64_t fraction_digits = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_decimal_digit(text[i]); ++i, ++fraction_digits) {
      mantissa += text[i];
    }
  }
  if (mantissa.empty()) return 0;  // "", "-", ".", "E5": no number here

  int64_t exponent = 0;
  if (i < text.size() && is_exponent_letter(text[i])) {
    size_t j = i + 1;
    bool exponent_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent_negative = text[j++] == '-';
    for (; j < text.size() && is_decimal_digit(text[j]); ++j) {
      exponent = std::min(exponent * 10 + (text[j] - '0'), kExponentLimit);
    }
    if (exponent_negative) exponent = -exponent;  // "1E" and "1E+" keep exponent 0
  }

  const size_t first_significant = mantissa.find_first_not_of('0');
  if (first_significant == std::string::npos) return 0;
  mantissa.erase(0, first_significant);

  // The value is mantissa x 10^power with an integer mantissa.
  const int64_t power = exponent - fraction_digits;
  const std::string normalised = mantissa + "e" + std::to_string(power);
  double value = 0;
  const auto [end, error] =
      std::from_chars(normalised.data(), normalised.data() + normalised.size(), value,
                      std::chars_format::scientific);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: which one follows from the position of the
    // leading digit.
    const int64_t leading_power = power + static_cast<int64_t>(mantissa.size()) - 1;
    value = leading_power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc{} || end != normalised.data() + normalised.size()) {
    return 0;  // cannot happen for the text built above
  }
  return negative ? -value : value;
}

}  // namespace

double read_number(std::string_view text) {
  if (text.size() >= 2 && text[0] == '&') {
    for (const BasePrefix& prefix : kBasePrefixes) {
      if (text[1] == prefix.letter || text[1] == prefix.letter - 'A' + 'a') {
        return read_in_base(text.substr(2), prefix.base);
      }
    }
    return 0;
  }
  return read_decimal(text);
}

int16_t to_option_integer(double value) {
  const double single = static_cast<float>(value);
  if (!std::isfinite(single)) return 0;
  const double whole = round_half_even(single);
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
    return 0;
  }
  const auto low_bits = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(whole)));
  return static_cast<int16_t>(low_bits);
}

int16_t find_option_number(std::string_view word) {
  // Step right from the character after the option letter until a positive number
  // turns up: "-PORT8080" skips "ORT8080", "RT8080" and "T8080", which read as 0.
  for (size_t start = 2; start < word.size(); ++start) {
    const int16_t number = to_option_integer(read_number(word.substr(start)));
    if (number > 0) return number;
  }
  return 0;
}

}  // namespace dialwise
