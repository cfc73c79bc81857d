// Decoding the meter's reading lines into value, unit and mode texts. Recognising a
// reading line, cutting it into its fields and decoding a field are pure functions
// over bytes; SETVALUNIT and the reply split only store their results in APP.
#pragma once

#include <cstdint>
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

// One field decoded.
DisplayTexts parse_field(std::string_view field);

// A whole reading line decoded (the line must be valid).
ReadingTexts parse_reading(std::string_view line);

// Stores the decoded field in APP.VAL1/UNIT1/MODE1 (n = 1) or the secondary fields.
void SETVALUNIT(int16_t n, const std::string& field);

// The reply split: a reading line's fields go to SETVALUNIT for both displays.
// Returns true when the line was a reading.
bool split_reply(const std::string& line);

}  // namespace dialwise
