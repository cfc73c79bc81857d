// Engineering notation: the exponent is a multiple of three, chosen so that the
// digits before the point are 1 to 3, and five significant digits in all.
#include "readings/engineering.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "base/cp437.h"

namespace dialwise {
namespace {

struct Prefix {
  int power;
  const char* text;
};

constexpr char kMicro[] = {kMicroByte, '\0'};
constexpr Prefix kPrefixes[] = {
    {-12, "p"}, {-9, "n"}, {-6, kMicro}, {-3, "m"}, {0, ""},
    {3, "k"},   {6, "M"},  {9, "G"},     {12, "T"},
};
constexpr int kSignificant = 5;

// Exact powers of ten (every one up to 1e22 is a double without rounding): scaling by
// them rounds once, where pow() of a negative exponent may be off by a bit on some
// systems and turn 100 into 99.999999999999.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                   1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

double scaled_by(double value, int power) {
  return power < 0 ? value * kPowersOfTen[-power] : value / kPowersOfTen[power];
}

// Digits before the point of a size of 0 to 999.99... once rounded to five
// significant digits: 9.99996 shows as 10.000, so it has two.
int digits_before_point(double size) {
  int before = size < 10 ? 1 : size < 100 ? 2 : 3;
  const int decimals = std::max(0, kSignificant - before);
  const double rounded = std::round(size * kPowersOfTen[decimals]) / kPowersOfTen[decimals];
  if (before < 3 && rounded >= kPowersOfTen[before]) ++before;
  return before;
}

}  // namespace

std::string engineering_text(double value, const std::string& unit) {
  if (!std::isfinite(value)) return std::string(value < 0 ? "-" : "") + "OL " + unit;
  const double size = std::fabs(value);
  // The power of three that puts 1 to 999.99 before the unit, within the table.
  int power = 0;
  if (size > 0) {
    power = static_cast<int>(std::floor(std::log10(size) / 3.0)) * 3;
    power =
        std::max(kPrefixes[0].power, std::min(power, kPrefixes[std::size(kPrefixes) - 1].power));
  }
  // Written by to_chars: the same digits under any locale.
  char digits[64];
  char* end = digits;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const double scaled = scaled_by(value, power);
    const double scaled_size = std::fabs(scaled);
    const int decimals = std::max(0, kSignificant - digits_before_point(scaled_size));
    end = std::to_chars(digits, digits + sizeof digits, scaled, std::chars_format::fixed, decimals)
              .ptr;
    // 999.996 rounds to 1000.0: one prefix up, once.
    const double shown = std::round(scaled_size * kPowersOfTen[decimals]) / kPowersOfTen[decimals];
    if (shown < 1000 || power >= kPrefixes[std::size(kPrefixes) - 1].power) break;
    power += 3;
  }
  std::string text(digits, end);
  if (text == "-0.0000") text = "0.0000";
  for (const Prefix& p : kPrefixes) {
    if (p.power == power) return text + " " + p.text + unit;
  }
  return text + " " + unit;
}

}  // namespace dialwise
