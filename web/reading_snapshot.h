// The reading as other programs get it: one snapshot of everything /reading.json and
// /metrics tell, and the two texts built from it (JSON, and Prometheus's text
// exposition format 0.0.4). The builders are pure; current_snapshot gathers the
// snapshot from the running program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/local_time.h"
#include "readings/reading_quality.h"

namespace dialwise {

struct DisplaySnapshot {
  std::string text;             // the value text as the window shows it ("+1.2345", "+OL")
  std::optional<double> value;  // scaled by its exponent: base units; none for OL
  std::string unit;             // without prefix (code page 437, like the window)
  std::string prefix;
  std::string mode;
  bool overload = false;
};

struct StatisticsSnapshot {
  std::string unit;
  std::string mode;
  int64_t count = 0;
  int64_t overloads = 0;
  double minimum = 0, maximum = 0, mean = 0, standard_deviation = 0;
};

// The limits and their alarm, when the user set any.
struct AlarmSnapshot {
  std::string alarm;  // "high", "low" or "none"
  std::optional<double> low, high;
  std::string unit;  // the band's base unit; empty until the first reading binds it
  int64_t crossings = 0;
  double outside_seconds = 0;
};

struct ReadingSnapshot {
  uint64_t sequence = 0;         // readings since start; 0 before the first
  std::optional<WallTime> time;  // of the last reading
  std::string ident;             // the meter's identification, without its leading space
  std::string port;
  std::optional<DisplaySnapshot> primary;
  std::optional<DisplaySnapshot> secondary;
  bool stale = false;
  ReadingQuality state = ReadingQuality::fresh;  // "state" in the JSON
  StatisticsSnapshot statistics;
  // Only while set, so that without them the texts are as they always were: the
  // limits, and the primary display scaled and relative (after the zero).
  std::optional<AlarmSnapshot> alarm;
  std::optional<DisplaySnapshot> scaled;
  std::optional<DisplaySnapshot> relative;
};

// The JSON object, on one line, in UTF-8; meter text escaped as JSON requires.
std::string reading_json(const ReadingSnapshot& s);

// The metrics in text exposition format 0.0.4.
std::string metrics_text(const ReadingSnapshot& s);

// A number as JSON and the metrics write it: the shortest digits that read back to
// the same double, the same under any locale.
std::string json_number(double value);

// A code page 437 text as a JSON string, quotes included: bytes 128..255 as their
// characters in UTF-8, control bytes as \u00XX, the quote and the backslash escaped.
std::string json_string(const std::string& cp437);

// A code page 437 text as a Prometheus label value, quotes included: UTF-8, with the
// backslash, the quote and the line feed escaped; other control bytes as the code
// page's graphic characters, so the value is one printable line.
std::string label_value(const std::string& cp437);

// The snapshot of the running program at now_ms (its current reading, the run of
// readings, the meter's identification and port).
ReadingSnapshot current_snapshot(int64_t now_ms);

}  // namespace dialwise
