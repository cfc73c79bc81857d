// Decoding a reading line. A line holds one field per meter display, cut at the
// first comma; a field is VALUE E SIGN DIGIT SEPARATOR KEYWORD, for example
// "+1.2345E+0 VDC": the value text is kept exactly as sent, the one-digit exponent
// picks the SI prefix, and the keyword gives the unit and the mode.
#include "meter/decoding.h"

#include <charconv>

#include "base/app_state.h"
#include "base/cp437.h"

namespace dialwise {
namespace {

struct UnitKeyword {
  std::string_view keyword;
  std::string_view unit;
  std::string_view mode;
};

// Matched whole and case-sensitively. The meter's own format names frequency "HZ";
// it means the same as "FREQ".
constexpr UnitKeyword kUnitKeywords[] = {
    // clang-format off
    {"VDC", "V", "DC"},      {"ADC", "A", "DC"},      {"VAC", "V", "AC"},
    {"AAC", "A", "AC"},      {"VACDC", "V", "AC+DC"}, {"AACDC", "A", "AC+DC"},
    {"FREQ", "Hz", ""},      {"HZ", "Hz", ""},        {"OHMS", std::string_view(&kOhmByte, 1), ""},
    // clang-format on
};

struct Prefix {
  int exponent;
  std::string_view prefix;
};

constexpr Prefix kPrefixes[] = {
    {9, "G"}, {6, "M"}, {3, "k"}, {-3, "m"}, {-6, std::string_view(&kMicroByte, 1)}, {-9, "n"},
};

// The exponent text as a signed decimal number; anything that is not one reads as 0.
// Blanks are ignored, as the meter pads with them.
int read_exponent(std::string_view text) {
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skip_blanks();
  int sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  int value = 0;
  for (skip_blanks(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skip_blanks()) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  return sign * value;
}

// The bytes [from, from + count) of the field, as many of them as it has.
std::string_view bytes_of(std::string_view field, size_t from,
                          size_t count = std::string_view::npos) {
  return from < field.size() ? field.substr(from, count) : std::string_view();
}

// Where the parts of a field lie. With e the 0-based index of the first capital E,
// the field's bytes are:
//   [0, e)        the value, sign included ("+1.2345")
//   e             the exponent letter E
//   e+1, e+2      the exponent: its sign and one digit ("+0")
//   e+3           a separator, ignored (normally a space)
//   [e+4, end)    the unit keyword ("VDC")
// A field without a capital E is read as if its E stood just before its first byte:
// no value, the exponent from bytes 0 and 1, the keyword from byte 3 on.
struct FieldParts {
  std::string_view value;
  std::string_view exponent;
  std::string_view keyword;
};

FieldParts field_parts(std::string_view field) {
  const size_t found = field.find('E');
  const size_t after_e = found == std::string_view::npos ? 0 : found + 1;  // index of e+1
  FieldParts parts;
  if (found != std::string_view::npos) parts.value = field.substr(0, found);
  parts.exponent = bytes_of(field, after_e, 2);
  parts.keyword = bytes_of(field, after_e + 3);
  return parts;
}

const UnitKeyword* find_keyword(std::string_view text) {
  for (const auto& k : kUnitKeywords) {
    if (text == k.keyword) return &k;
  }
  return nullptr;
}

std::string_view prefix_of(int power) {
  for (const auto& p : kPrefixes) {
    if (p.exponent == power) return p.prefix;
  }
  return {};
}

// The unit without a prefix and the mode that a keyword stands for; an unknown
// keyword is its own unit with no mode.
void unit_and_mode(std::string_view keyword, std::string& unit, std::string& mode) {
  if (const UnitKeyword* known = find_keyword(keyword)) {
    unit = known->unit;
    mode = known->mode;
  } else {
    unit = keyword;
    mode.clear();
  }
}

// The mantissa scaled by the exponent. The text is read whole, in the C locale's way
// (from_chars), as "mantissa e exponent", so 1.2345E-3 is the double nearest to
// 0.0012345 and not 1.2345 times an inexact 0.001. None for anything but a number.
std::optional<double> scaled_value(std::string_view mantissa, int power) {
  std::string_view digits = mantissa;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty() || digits[0] == '+' || digits[0] == ' ') return std::nullopt;
  const std::string text = std::string(digits) + "e" + std::to_string(power);
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool is_overload(std::string_view field) {
  const FieldParts parts = field_parts(field);
  return field.find('E') != std::string_view::npos &&
         (parts.value == "+1" || parts.value == "-1") && parts.exponent == "+9";
}

bool reading_line_valid(std::string_view line) {
  return !line.empty() && (line[0] == '+' || line[0] == '-');
}

ReadingFields split_fields(std::string_view line) {
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {line, {}};
  return {line.substr(0, comma), bytes_of(line, comma + 2)};
}

DisplayReading decode_field(std::string_view field) {
  const FieldParts parts = field_parts(field);
  DisplayReading out;
  out.present = !field.empty();
  unit_and_mode(parts.keyword, out.base_unit, out.mode);
  if (is_overload(field)) {
    // The meter's display shows OL here: so do we, with the bare unit.
    out.overload = true;
    out.text = parts.value[0] == '-' ? "-OL" : "+OL";
    out.unit = out.base_unit;
    return out;
  }
  const int power = read_exponent(parts.exponent);
  out.text = parts.value;
  out.prefix = prefix_of(power);
  // The prefix goes in front of an unrecognised unit text as well.
  out.unit = out.prefix + out.base_unit;
  out.value = scaled_value(parts.value, power);
  return out;
}

std::optional<Reading> decode_reading_line(std::string_view line) {
  if (!reading_line_valid(line)) return std::nullopt;
  const ReadingFields fields = split_fields(line);
  Reading reading;
  reading.primary = decode_field(fields.primary);
  reading.secondary = decode_field(fields.secondary);
  reading.line = line;
  return reading;
}

void SETVALUNIT(int16_t n, const std::string& field) { store_display(n, decode_field(field)); }

bool split_reply(const std::string& line) {
  if (!reading_line_valid(line)) return false;
  const ReadingFields fields = split_fields(line);
  SETVALUNIT(1, std::string(fields.primary));
  SETVALUNIT(2, std::string(fields.secondary));
  return true;
}

}  // namespace dialwise
