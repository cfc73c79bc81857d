// A 256-colour pixel surface: palette indices, a palette, the drawing colours and
// the selected font. What the window shows in graphic mode.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "screen/facility/palette.h"

namespace dialwise {

struct Surface {
  Surface(int w, int h);   // black, palette 0-15 standard, foreground 15, background 0

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;     // row-major, width * height palette indices
  std::array<Rgb, 256> palette{};
  uint8_t foreground = 15;
  uint8_t background = 0;
  int32_t font = 0;                // selected font handle, 0 for none
  uint64_t version = 0;            // counts changes of the pixels, so a display can tell

  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  void clear() {
    std::fill(pixels.begin(), pixels.end(), background);
    ++version;
  }
};

inline Surface::Surface(int w, int h)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {
  for (size_t i = 0; i < kPalette16.size(); ++i) palette[i] = kPalette16[i];
}

}  // namespace dialwise
