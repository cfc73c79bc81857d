// Decoding a reading line. A line holds one field per meter display, cut at the
// first comma; a field is VALUE E SIGN DIGIT SEPARATOR KEYWORD, for example
// "+1.2345E+0 VDC": the value text is kept exactly as sent, the one-digit exponent
// picks the SI prefix, and the keyword gives the unit and the mode.
#include "meter/decoding.h"

#include <string_view>

#include "core/app_state.h"

namespace dialwise {
namespace {

constexpr char kMicro = static_cast<char>(230);  // code page 437 micro sign
constexpr char kOhm = static_cast<char>(234);    // code page 437 capital omega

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
    {"FREQ", "Hz", ""},      {"HZ", "Hz", ""},        {"OHMS", std::string_view(&kOhm, 1), ""},
};

struct Prefix {
  int exponent;
  std::string_view prefix;
};

constexpr Prefix kPrefixes[] = {
    {9, "G"}, {6, "M"}, {3, "k"}, {-3, "m"}, {-6, std::string_view(&kMicro, 1)}, {-9, "n"},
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

}  // namespace

DisplayTexts decode_field(const std::string& field) {
  DisplayTexts out;
  // e: position of the first capital E counted from 1, 0 when there is none.
  const size_t found = field.find('E');
  const size_t e = found == std::string::npos ? 0 : found + 1;

  if (e > 1) out.value = field.substr(0, e - 1);
  if (field.size() >= e + 4) out.unit = field.substr(e + 3);  // from position e + 4
  const std::string exponent = e < field.size() ? field.substr(e, 2) : std::string();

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

void SETVALUNIT(int16_t n, const std::string& field) {
  DisplayTexts texts = decode_field(field);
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
  if (line.empty() || (line[0] != '+' && line[0] != '-')) return false;
  const size_t comma = line.find(',');
  if (comma == std::string::npos) {
    SETVALUNIT(1, line);
    SETVALUNIT(2, "");
  } else {
    SETVALUNIT(1, line.substr(0, comma));
    // The comma and the one byte after it (normally a space) are skipped.
    SETVALUNIT(2, comma + 2 < line.size() ? line.substr(comma + 2) : std::string());
  }
  return true;
}

}  // namespace dialwise
