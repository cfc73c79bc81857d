// Decoding the meter's reading lines (its format 2) into a Reading. Recognising a
// reading line, cutting it into its fields and decoding a field are pure functions
// over bytes; a line is decoded once, and its texts go into APP in one place
// (store_reading, base/app_state.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/reading.h"

namespace dialwise {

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

// One field decoded: its texts, and the same as a quantity. An overload gets the
// value text "+OL" or "-OL" and its unit without a prefix; the mode stays what the
// keyword says.
DisplayReading decode_field(std::string_view field);

// A reading line decoded: both displays and the line itself; nothing for a line that
// is not a reading. The caller stamps its arrival and sequence number.
std::optional<Reading> decode_reading_line(std::string_view line);

// Decodes the field and stores its texts in APP (n = 1: primary, else secondary).
void SETVALUNIT(int16_t n, const std::string& field);

// The reply split: a reading line's fields go to SETVALUNIT for both displays.
// Returns true when the line was a reading.
bool split_reply(const std::string& line);

}  // namespace dialwise
