// Decoding a reading line. A line holds one field per meter display, cut at the
// first comma; a field is VALUE E SIGN DIGIT SEPARATOR KEYWORD, for example
// "+1.2345E+0 VDC": the value text is kept exactly as sent, the one-digit exponent
// picks the SI prefix, and the keyword gives the unit and the mode.
#include "meter/decoding.h"

#include "core/base/app_state.h"
#include "core/base/cp437.h"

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
    {"VDC", "V", "DC"},      {"ADC", "A", "DC"},      {"VAC", "V", "AC"},
    {"AAC", "A", "AC"},      {"VACDC", "V", "AC+DC"}, {"AACDC", "A", "AC+DC"},
    {"FREQ", "Hz", ""},      {"HZ", "Hz", ""},        {"OHMS", std::string_view(&kOhmByte, 1), ""},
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
std::string_view bytes_of(std::string_view field, size_t from, size_t count = std::string_view::npos) {
  return from < field.size() ? field.substr(from, count) : std::string_view();
}

}  // namespace

bool reading_line_valid(std::string_view line) {
  return !line.empty() && (line[0] == '+' || line[0] == '-');
}

ReadingFields split_fields(std::string_view line) {
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {line, {}};
  return {line.substr(0, comma), bytes_of(line, comma + 2)};
}

DisplayTexts parse_field(std::string_view field) {
  // With e the 0-based index of the first capital E, the field's bytes are:
  //   [0, e)        the value, sign included ("+1.2345")
  //   e             the exponent letter E
  //   e+1, e+2      the exponent: its sign and one digit ("+0")
  //   e+3           a separator, ignored (normally a space)
  //   [e+4, end)    the unit keyword ("VDC")
  // A field without a capital E is read as if its E stood just before its first byte:
  // no value, the exponent from bytes 0 and 1, the keyword from byte 3 on.
  const size_t found = field.find('E');
  const size_t after_e = found == std::string_view::npos ? 0 : found + 1;  // index of e+1

  DisplayTexts out;
  if (found != std::string_view::npos) out.value = field.substr(0, found);
  out.unit = bytes_of(field, after_e + 3);
  const std::string_view exponent = bytes_of(field, after_e, 2);

  for (const auto& k : kUnitKeywords) {
    if (out.unit == k.keyword) {
      out.unit = k.unit;
      out.mode = k.mode;
      break;
    }
  }
  const int power = read_exponent(exponent);
  for (const auto& p : kPrefixes) {
    if (p.exponent == power) {
      out.unit.insert(0, p.prefix);
      break;
    }
  }
  return out;
}

ReadingTexts parse_reading(std::string_view line) {
  const ReadingFields fields = split_fields(line);
  return {parse_field(fields.primary), parse_field(fields.secondary)};
}

void SETVALUNIT(int16_t n, const std::string& field) {
  DisplayTexts texts = parse_field(field);
  if (n == 1) {
    APP.VAL1 = std::move(texts.value);
    APP.UNIT1 = std::move(texts.unit);
    APP.MODE1 = std::move(texts.mode);
  } else {
    APP.VAL2 = std::move(texts.value);
    APP.UNIT2 = std::move(texts.unit);
    APP.MODE2 = std::move(texts.mode);
  }
}

bool split_reply(const std::string& line) {
  if (!reading_line_valid(line)) return false;
  const ReadingFields fields = split_fields(line);
  SETVALUNIT(1, std::string(fields.primary));
  SETVALUNIT(2, std::string(fields.secondary));
  return true;
}

}  // namespace dialwise
