// Decoding the meter's reading lines into value, unit and mode texts. Recognising a
// reading line, cutting it into its fields and decoding a field are pure functions
// over bytes; SETVALUNIT and the reply split only store their results in APP.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dialwise {

// The three texts of one display.
struct DisplayTexts {
  std::string value;  // the mantissa exactly as sent, sign included
  std::string unit;   // SI prefix (none or one byte) and unit
  std::string mode;   // "DC", "AC", "AC+DC" or empty
  bool operator==(const DisplayTexts&) const = default;
};

// Both displays of one reading; the secondary is all empty when the line has one field.
struct ReadingTexts {
  DisplayTexts primary;
  DisplayTexts secondary;
  bool operator==(const ReadingTexts&) const = default;
};

// A line the meter sent is a reading when it begins with "+" or "-".
bool reading_line_valid(std::string_view line);

// The two fields of a reading line: the bytes before the first comma, and the bytes
// from the second one after it (the comma and one byte, normally a space, are
// skipped). Without a comma the whole line is the primary field.
struct ReadingFields {
  std::string_view primary;
  std::string_view secondary;
};
ReadingFields split_fields(std::string_view line);

// The meter marks an overload by sending +1E+9 or -1E+9 in place of the value,
// whatever the unit: a mantissa of exactly "+1" or "-1" with the exponent "+9".
bool is_overload(std::string_view field);

// One field decoded. An overload gets the value text "+OL" or "-OL" and its unit
// without a prefix; the mode stays what the keyword says.
DisplayTexts parse_field(std::string_view field);

// One field as a quantity, for the statistics, the trend and the answers to other
// programs. The unit and the prefix apart, and the value scaled by its exponent.
struct FieldMeasure {
  bool present = false;         // the field is not empty
  bool overload = false;
  std::optional<double> value;  // mantissa x 10^exponent; none for OL or a non-number
  std::string unit;             // without prefix: "V", "A", "Hz", byte 234, or as sent
  std::string prefix;           // "", "G", "M", "k", "m", byte 230, "n"
  std::string mode;             // "DC", "AC", "AC+DC" or empty
  bool operator==(const FieldMeasure&) const = default;
};
FieldMeasure measure_field(std::string_view field);

// A whole reading line decoded (the line must be valid).
ReadingTexts parse_reading(std::string_view line);

// Stores the decoded field in APP.VAL1/UNIT1/MODE1 (n = 1) or the secondary fields.
void SETVALUNIT(int16_t n, const std::string& field);

// The reply split: a reading line's fields go to SETVALUNIT for both displays.
// Returns true when the line was a reading.
bool split_reply(const std::string& line);

}  // namespace dialwise
