// The extras' texts. σ is byte 229 of code page 437.
#include "screen/presentation/extras_texts.h"

#include "readings/engineering.h"

namespace dialwise {

// Turns run statistics and time spans into short display strings, and keeps the key help as one
// list built on first use and returned by reference.
std::string statistics_line(const RunStatistics& s, const std::string& unit) {
  std::string line;
  // Without a value there is no minimum or mean to show, so the line starts at the count: "n 0".
  if (s.count() > 0) {
    line = "min " + engineering_text(s.minimum(), unit) + "  max " +
           engineering_text(s.maximum(), unit) + "  mean " + engineering_text(s.mean(), unit) +
           "  \xE5 " + engineering_text(s.standard_deviation(), unit) + "  ";
  }
  line += "n " + std::to_string(s.count());
  if (s.overloads() > 0) line += "  OL " + std::to_string(s.overloads());
  return line;
}

std::string span_text(int64_t span_ms) {
  // Hours are tried before minutes, or 3,600,000 would read "60 min"; 5,400,000 is no whole hour
  // and gives "90 min".
  if (span_ms >= 3'600'000 && span_ms % 3'600'000 == 0)
    return std::to_string(span_ms / 3'600'000) + " h";
  if (span_ms >= 60'000 && span_ms % 60'000 == 0) return std::to_string(span_ms / 60'000) + " min";
  // Integer division drops the rest: 1,500 gives "1 s".
  return std::to_string(span_ms / 1000) + " s";
}

const std::vector<std::string>& key_help_lines() {
  static const std::vector<std::string> lines = {
      "S      statistics line",
      "T      trend band",
      "R      reset statistics and trend",
      "H      hold the display",
      "+ -    trend span 10 s, 2 min, 10 min, 1 h",
      "[ ]    low, high limit at the reading",
      "\\      clear the limits",
      "Z      zero (relative reading), again: off",
      "F11    full screen",
      "F1 ?   these keys",
      "Esc    end",
  };
  return lines;
}

}  // namespace dialwise
