// Colours to pixels and back through the visual's masks.
#include "screen/x11/pixel_format.h"

#include <cstddef>

namespace dialwise {

// Reduces each colour mask to a shift and a bit count, then packs and unpacks 8-bit colours with
// them. A 5-bit red mask of 0xf800 gives shift 11 and 5 bits, so red 128 is stored as 16 << 11 and
// decodes to 132.
PixelFormat::PixelFormat(unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask)
    : red_(channel(red_mask)), green_(channel(green_mask)), blue_(channel(blue_mask)) {}

PixelFormat::Channel PixelFormat::channel(unsigned long mask) {
  Channel c;
  // An empty mask has no set bit to find, so the first loop would not end; its zero bits make
  // put() and get() return 0.
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1) == 0) ++c.shift;
  while (c.shift + c.bits < 64 && ((mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
  return c;
}

uint32_t PixelFormat::put(uint8_t value, Channel c) {
  if (c.bits == 8) return uint32_t{value} << c.shift;  // the usual case, first
  if (c.bits == 0) return 0;
  // The top bits of the 8-bit value; a channel wider than 8 bits repeats them.
  uint32_t wide = value;
  int have = 8;
  while (have < c.bits) {
    // Repeating the value keeps full intensity full: 255 in 10 bits is 0xffff >> 6 = 1023.
    wide = (wide << 8) | value;
    have += 8;
  }
  return (wide >> (have - c.bits)) << c.shift;
}

uint8_t PixelFormat::get(uint32_t pixel, Channel c) {
  if (c.bits == 8) return static_cast<uint8_t>(pixel >> c.shift);
  if (c.bits == 0) return 0;
  // Shifting a 32-bit one by 32 is undefined, hence the separate case.
  const uint32_t top = c.bits >= 32 ? 0xffffffffu : (1u << c.bits) - 1;
  const uint32_t value = (pixel >> c.shift) & top;
  // Rescales to 0..255, rounding to nearest by adding half the divisor.
  return static_cast<uint8_t>((value * 255 + top / 2) / top);
}

uint32_t PixelFormat::encode(Rgb colour) const {
  return put(colour.r, red_) | put(colour.g, green_) | put(colour.b, blue_);
}

Rgb PixelFormat::decode(uint32_t pixel) const {
  return {get(pixel, red_), get(pixel, green_), get(pixel, blue_)};
}

std::array<uint32_t, 256> PixelFormat::lookup(const std::array<Rgb, 256>& palette) const {
  std::array<uint32_t, 256> pixels{};
  for (size_t i = 0; i < palette.size(); ++i) pixels[i] = encode(palette[i]);
  return pixels;
}

}  // namespace dialwise
