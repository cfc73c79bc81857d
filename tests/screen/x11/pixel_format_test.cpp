// Palette colours as the pixels of the common TrueColor formats, and back.
#include "screen/x11/pixel_format.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

TEST(PixelFormat, ColoursBecomeThePixelsOfEachFormat) {
  const struct {
    const char* name;
    // The masks come in the order red, green, blue and give each channel's place and width: 0xf800
    // is five bits starting at bit 11.
    PixelFormat format;
    Rgb colour;
    uint32_t pixel;
  } table[] = {
      {"24 bits", PixelFormat(0xff0000, 0x00ff00, 0x0000ff), {0, 170, 0}, 0x00aa00},
      {"24 bits", PixelFormat(0xff0000, 0x00ff00, 0x0000ff), {255, 255, 85}, 0xffff55},
      {"BGR", PixelFormat(0x0000ff, 0x00ff00, 0xff0000), {170, 0, 0}, 0x0000aa},
      {"16 bits (565)", PixelFormat(0xf800, 0x07e0, 0x001f), {255, 255, 255}, 0xffff},
      {"16 bits (565)", PixelFormat(0xf800, 0x07e0, 0x001f), {170, 0, 0}, 0xa800},
      {"15 bits (555)", PixelFormat(0x7c00, 0x03e0, 0x001f), {0, 170, 0}, 0x02a0},
      {"30 bits", PixelFormat(0x3ff00000, 0x000ffc00, 0x000003ff), {255, 0, 0}, 0x3ff00000},
      {"30 bits", PixelFormat(0x3ff00000, 0x000ffc00, 0x000003ff), {0, 0, 170}, 0x2aa},
  };
  for (const auto& row : table) {
    // A channel is scaled to the full range of its mask, not just shifted: in 30 bits, 170 becomes
    // 170 * 1023 / 255 = 682 (0x2aa), where a shift by two would give 680.
    EXPECT_EQ(row.format.encode(row.colour), row.pixel) << row.name;
  }
}

TEST(PixelFormat, PixelsDecodeToTheNearestColourAndThePaletteHasItsTable) {
  const PixelFormat rgb565(0xf800, 0x07e0, 0x001f);
  for (const Rgb& colour : kPalette16) {
    const Rgb back = rgb565.decode(rgb565.encode(colour));
    // The tolerances are about one step of the narrower channel: 255 / 31 is about 8 for five
    // bits, 255 / 63 about 4 for six.
    EXPECT_NEAR(back.r, colour.r, 8);
    EXPECT_NEAR(back.g, colour.g, 4);
    EXPECT_NEAR(back.b, colour.b, 8);
  }
  const PixelFormat rgb888(0xff0000, 0x00ff00, 0x0000ff);
  std::array<Rgb, 256> palette{};
  for (size_t i = 0; i < kPalette16.size(); ++i) palette[i] = kPalette16[i];
  const auto pixels = rgb888.lookup(palette);
  EXPECT_EQ(pixels[2], 0x00aa00u);
  EXPECT_EQ(pixels[15], 0xffffffu);
  // Entries from 16 up stay black through the palette's empty initialiser.
  EXPECT_EQ(pixels[200], 0u);
  EXPECT_EQ(rgb888.decode(0xffff55), (Rgb{255, 255, 85}));
}

}  // namespace
}  // namespace dialwise
