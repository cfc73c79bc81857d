// Decoding the meter's reading lines into value, unit and mode texts.
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

// The three texts of one display.
struct DisplayTexts {
  std::string value;  // the mantissa exactly as sent, sign included
  std::string unit;   // SI prefix (none or one byte) and unit
  std::string mode;   // "DC", "AC", "AC+DC" or empty
};

// Decodes one field; pure.
DisplayTexts decode_field(const std::string& field);

// Decodes one field into APP.VAL1/UNIT1/MODE1 (n = 1) or the secondary fields.
void SETVALUNIT(int16_t n, const std::string& field);

// The reply split: a line beginning with "+" or "-" is a reading; its fields go to
// SETVALUNIT for both displays. Returns true when the line was a reading.
bool split_reply(const std::string& line);

}  // namespace dialwise
