// A text in a fixed-width field, as the table row and the reading log write values
// and units.
#pragma once

#include <cstddef>
#include <string>

namespace dialwise {

// The text's first `width` bytes, left-aligned and padded with spaces to `width`.
inline std::string field(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

}  // namespace dialwise
