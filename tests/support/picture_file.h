// What a window or a composed picture shows, as RGB pixels a test can look at and
// keep as a PNG file for a person to look at.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "screen/toolkit/palette.h"

namespace dialwise {
inline void PrintTo(const Rgb& colour, std::ostream* out) {
  *out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}
}  // namespace dialwise

namespace dialwise::testing {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;    // rows from the top
  Rgb at(int x, int y) const;  // (1, 2, 3), a colour no test expects, outside the picture
  // Writes the picture as a PNG file (folders are made as needed).
  bool write_png(const std::string& path) const;
};

// build/screenshots/NAME.png, where the tests keep what they saw.
std::string screenshot_path(const std::string& name);

}  // namespace dialwise::testing
