// The texts of the graphic window's extras: the statistics line, the trend's span,
// the HOLD marker and the key help. Pure; code page 437 like every display text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readings/statistics.h"

namespace dialwise {

// "min 1.2340 V  max 1.2350 V  mean 1.2345 V  σ 291.20 µV  n 1234", and "  OL 3"
// when overloads came; only the counts while the run has no value.
std::string statistics_line(const RunStatistics& statistics, const std::string& unit);

// "10 s", "2 min", "10 min", "1 h".
std::string span_text(int64_t span_ms);

inline constexpr char kHoldMarker[] = "HOLD";

// The key help, one line per key.
const std::vector<std::string>& key_help_lines();

}  // namespace dialwise
