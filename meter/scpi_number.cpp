// Exact decimal reading and rounding of the meter's numbers.
#include "meter/scpi_number.h"

#include <charconv>
#include <cmath>

namespace dialwise::scpi {
namespace {

constexpr size_t kMostDigits = 60;
constexpr int kMostExponentDigits = 4;

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<DecimalNumber> parse_decimal(std::string_view text) {
  DecimalNumber out;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  std::string digits;
  int point_shift = 0;  // digits after the point
  bool any_digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (digit(c)) {
      any_digit = true;
      if (digits.size() >= kMostDigits) return std::nullopt;
      digits += c;
      if (point) ++point_shift;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    int count = 0;
    for (; i < text.size() && digit(text[i]); ++i) {
      if (++count > kMostExponentDigits) return std::nullopt;
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (count == 0) return std::nullopt;
    if (negative_exponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  // Leading zeros carry nothing; trailing zeros move into the power.
  const size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? std::string() : digits.substr(first);
  out.power = exponent - point_shift;
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++out.power;
  }
  if (digits.empty()) out.power = 0;
  out.digits = digits;

  // The double nearest to the decimal, read whole by from_chars (no locale).
  const std::string whole =
      (digits.empty() ? std::string("0") : digits) + "e" + std::to_string(out.power);
  double magnitude = 0;
  const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), magnitude,
                                            std::chars_format::scientific);
  if (error != std::errc() || end != whole.data() + whole.size() || !std::isfinite(magnitude)) {
    // Too small to hold rounds to zero; too large is not a reading.
    if (error == std::errc::result_out_of_range && out.power < 0) {
      magnitude = 0;
    } else {
      return std::nullopt;
    }
  }
  out.value = out.negative ? -magnitude : magnitude;
  return out;
}

std::optional<int> leading_power(const DecimalNumber& number) {
  if (number.digits.empty()) return std::nullopt;
  return number.power + static_cast<int>(number.digits.size()) - 1;
}

std::string fixed_digits(const DecimalNumber& number, int shift, int decimals) {
  if (decimals < 0) decimals = 0;
  // The digits as a whole number of units of the last decimal shown: digits x
  // 10^(power + shift + decimals), rounded half away from zero when that power is
  // negative.
  const int scale = number.power + shift + decimals;
  std::string units;
  if (number.digits.empty()) {
    units = "0";
  } else if (scale >= 0) {
    units = number.digits + std::string(static_cast<size_t>(scale), '0');
  } else {
    const size_t drop = static_cast<size_t>(-scale);
    if (drop > number.digits.size()) {
      units = "0";  // below half a unit: even the first digit lies two places beyond
    } else {
      units = number.digits.substr(0, number.digits.size() - drop);
      const bool round_up = number.digits[number.digits.size() - drop] >= '5';
      if (units.empty()) units = "0";
      if (round_up) {
        // Add one unit, carrying through nines.
        size_t at = units.size();
        while (at > 0 && units[at - 1] == '9') units[--at] = '0';
        if (at == 0) {
          units.insert(units.begin(), '1');
        } else {
          ++units[at - 1];
        }
      }
    }
  }
  // Put the point in, with a zero before it when the number is below one.
  if (decimals == 0) return units;
  const size_t width = static_cast<size_t>(decimals) + 1;
  if (units.size() < width) units.insert(0, width - units.size(), '0');
  units.insert(units.size() - static_cast<size_t>(decimals), ".");
  return units;
}

}  // namespace dialwise::scpi
