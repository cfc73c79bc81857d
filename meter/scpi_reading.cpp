// Reading replies: the number, the overload mark, and the texts a display shows.
#include "meter/scpi_reading.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/cp437.h"

namespace dialwise::scpi {
namespace {

constexpr char kMicroText[] = {kMicroByte, '\0'};

struct Prefix {
  int power;
  std::string_view text;
};

constexpr Prefix kPrefixes[] = {
    {-12, "p"}, {-9, "n"}, {-6, kMicroText}, {-3, "m"}, {0, ""}, {3, "k"}, {6, "M"}, {9, "G"},
};
constexpr int kHighestPower = 9;
// Decimals beyond these say nothing a meter shows.
constexpr int kMostDecimals = 12;
// A reading up to this share of the range still belongs to it (meters read 10 to 20 %
// over full scale before they overload).
constexpr double kOverrange = 1.25;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Rounds down to a multiple of 3, for negative powers too.
int engineering(int power) { return power >= 0 ? power / 3 * 3 : -((-power + 2) / 3 * 3); }

// The power of ten of a positive number's leading digit. The small margin keeps 0.1
// and 1000, which a double holds just below or above, in their own decade.
int decade(double positive) { return static_cast<int>(std::floor(std::log10(positive) + 1e-9)); }

std::string_view prefix_text(int power) {
  for (const Prefix& p : kPrefixes) {
    if (p.power == power) return p.text;
  }
  return {};
}

bool usable(const std::optional<double>& number) {
  return number && std::isfinite(*number) && *number > 0;
}

ScpiDisplay overload_display(bool negative, const std::string& unit, std::string_view mode) {
  ScpiDisplay out;
  out.present = true;
  out.overload = true;
  // The meter's own display shows OL here: so do we, with the bare unit.
  out.value = negative ? "-OL" : "+OL";
  out.unit = unit;
  out.base_unit = unit;
  out.mode = mode;
  return out;
}

}  // namespace

ReadingReply parse_reading_reply(std::string_view reply, const OverloadRule& overload) {
  ReadingReply out;
  const std::string_view text = trimmed(reply);
  if (equal_ignoring_case(text, "NONE")) {
    out.kind = ReplyKind::kDisplayOff;
    return out;
  }
  if (text.empty()) {
    out.error = "an empty reply where a reading was due";
    return out;
  }
  const std::optional<DecimalNumber> number = parse_decimal(text);
  if (!number) {
    out.error = "a reply that is not a number";
    return out;
  }
  out.number = *number;
  const double size = std::fabs(number->value);
  const bool over = (overload.at_least > 0 && size >= overload.at_least) ||
                    (overload.exactly > 0 && size == overload.exactly);
  out.kind = over ? ReplyKind::kOverload : ReplyKind::kNumber;
  return out;
}

ScpiDisplay display_reading(const ReadingReply& reply, const DisplayContext& context,
                            size_t value_width) {
  const Function function = context.function.function;
  const FunctionDisplay& look = function_display(function);
  const std::string unit =
      function == Function::kTemperature ? context.temperature_unit : std::string(look.unit);
  if (reply.kind == ReplyKind::kDisplayOff || reply.kind == ReplyKind::kNotANumber) return {};
  if (reply.kind == ReplyKind::kOverload)
    return overload_display(reply.number.negative, unit, look.mode);

  value_width = std::max<size_t>(value_width, 3);
  const DecimalNumber& number = reply.number;
  const int digits = std::clamp(context.display_digits, 1, 12);
  // Range and resolution count only where they set the decimal point; 0 for unknown.
  const double range =
      look.range_sets_point && usable(context.function.range) ? *context.function.range : 0;
  const double resolution = look.range_sets_point && usable(context.function.resolution)
                                ? *context.function.resolution
                                : 0;
  const std::optional<int> leading = leading_power(number);

  // The prefix: the range's full scale decides it, else the number's own size.
  int power = engineering(range > 0 ? decade(range) : leading.value_or(0));
  power = std::clamp(power, look.lowest_power, look.highest_power);

  // The decimals shown.
  std::optional<int> from_range;
  std::optional<int> from_resolution;
  if (range > 0) {
    const int whole_digits = std::max(1, decade(range) - power + 1);
    from_range = digits - whole_digits;
  }
  if (resolution > 0) {
    from_resolution = static_cast<int>(std::ceil(power - std::log10(resolution) - 1e-9));
  }
  int decimals = 0;
  if (from_range && from_resolution) {
    decimals = std::min(*from_range, *from_resolution);
  } else if (from_range || from_resolution) {
    decimals = from_range ? *from_range : *from_resolution;
  } else {
    const int whole_digits = leading && *leading >= power ? *leading - power + 1 : 1;
    decimals = digits - 1 - whole_digits;
  }
  decimals = std::clamp(decimals, 0, kMostDecimals);

  // Round to fit the column: fewer decimals first, then a larger prefix.
  const char sign = number.negative ? '-' : '+';
  std::string value = sign + fixed_digits(number, -power, decimals);
  while (value.size() > value_width) {
    if (decimals > 0) {
      decimals = std::max(0, decimals - static_cast<int>(value.size() - value_width));
    } else if (power + 3 <= kHighestPower) {
      power += 3;
      decimals = 3;
    } else {
      return overload_display(number.negative, unit, look.mode);
    }
    value = sign + fixed_digits(number, -power, decimals);
  }
  ScpiDisplay out;
  out.present = true;
  out.value = value;
  out.prefix = prefix_text(power);
  out.unit = out.prefix + unit;
  out.base_unit = unit;
  out.mode = look.mode;
  out.number = number.value;
  return out;
}

bool reading_fits_range(double value, const FunctionReply& function) {
  if (!function_display(function.function).range_sets_point || !usable(function.range)) return true;
  return std::fabs(value) <= *function.range * kOverrange;
}

DisplayReading to_display_reading(const ScpiDisplay& display) {
  DisplayReading out;
  out.text = display.value;
  out.unit = display.unit;
  out.mode = display.mode;
  out.present = display.present;
  out.overload = display.overload;
  out.value = display.number;
  out.base_unit = display.base_unit;
  out.prefix = display.prefix;
  return out;
}

}  // namespace dialwise::scpi
