// A reading: one line from the meter, decoded once, with the moment its last byte
// arrived. Every consumer (the window and its title, the table, the two logs, the
// web routes, the statistics and the trend) takes this value; nothing decodes a line
// a second time. Texts are code page 437 byte strings, as the meter's decoding makes
// them (the micro prefix is byte 230, the ohm sign byte 234).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/local_time.h"

namespace dialwise {

// One display of the meter (primary or secondary).
struct DisplayReading {
  // As the window, the title, the table, the logs and the reading page show it.
  std::string text;  // the value exactly as sent, sign included ("+1.2345"); "+OL", "-OL"
  std::string unit;  // SI prefix (none or one byte) and unit ("mV", "k" and byte 234)
  std::string mode;  // "DC", "AC", "AC+DC" or empty
  // The same as a quantity, for the statistics, the trend and other programs.
  bool present = false;         // the line had a field for this display
  bool overload = false;        // the meter showed OL
  std::optional<double> value;  // the text scaled by its exponent, in base units;
                                // none for OL or a text that is no number
  std::string base_unit;        // the unit without prefix: "V", "A", "Hz", byte 234, or as sent
  std::string prefix;           // "", "G", "M", "k", "m", byte 230, "n"
  bool operator==(const DisplayReading&) const = default;
};

struct Reading {
  DisplayReading primary;
  DisplayReading secondary;  // all empty when the line had one field
  std::string line;          // the line's bytes as they came, without its CR
  uint64_t sequence = 0;     // readings since the program started: 1 for the first
  // When the line's last byte became ours: the monotonic clock and the calendar.
  int64_t arrived_ms = 0;
  WallTime arrived_wall;
  bool operator==(const Reading&) const = default;
};

}  // namespace dialwise
