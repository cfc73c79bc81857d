// How a TrueColor visual stores a colour in a pixel: where red, green and blue sit
// (from the visual's masks) and how many bits each has. Turns palette colours into
// pixels and back, as plain arithmetic that needs no display.
#pragma once

#include <array>
#include <cstdint>

#include "screen/toolkit/palette.h"

namespace dialwise {

class PixelFormat {
 public:
  PixelFormat() = default;
  PixelFormat(unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask);

  uint32_t encode(Rgb colour) const;
  Rgb decode(uint32_t pixel) const;
  // The pixel of each palette entry.
  std::array<uint32_t, 256> lookup(const std::array<Rgb, 256>& palette) const;

 private:
  struct Channel {
    int shift = 0;
    int bits = 0;
  };
  static Channel channel(unsigned long mask);
  static uint32_t put(uint8_t value, Channel c);
  static uint8_t get(uint32_t pixel, Channel c);

  Channel red_, green_, blue_;
};

}  // namespace dialwise
