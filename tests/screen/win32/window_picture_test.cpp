// The held picture: taking whole pictures and rectangles of them, and where a changed
// rectangle lands in a stretched window.
#include "screen/win32/window_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace dialwise {
namespace {

std::array<Rgb, 256> grey_palette() {
  std::array<Rgb, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  }
  return palette;
}

TEST(Win32WindowPicture, ARectangleOfTheSameSizeLandsOnItself) {
  Win32WindowPicture picture;
  EXPECT_TRUE(picture.empty());
  const std::vector<uint8_t> pixels(30 * 20, 4);
  picture.take(30, 20, pixels.data(), grey_palette());
  EXPECT_EQ(picture.width(), 30);
  EXPECT_EQ(picture.height(), 20);
  const RECT rect = picture.client_rect_of(10, 5, 4, 3, 30, 20);
  // One pixel around it for the smoothing filter, clipped to the window.
  EXPECT_EQ(rect.left, 9);
  EXPECT_EQ(rect.top, 4);
  EXPECT_EQ(rect.right, 15);
  EXPECT_EQ(rect.bottom, 9);
  const RECT corner = picture.client_rect_of(0, 0, 30, 20, 30, 20);
  EXPECT_EQ(corner.left, 0);
  EXPECT_EQ(corner.top, 0);
  EXPECT_EQ(corner.right, 30);
  EXPECT_EQ(corner.bottom, 20);
}

TEST(Win32WindowPicture, AStretchedRectangleCoversEveryPixelItTouches) {
  Win32WindowPicture picture;
  const std::vector<uint8_t> pixels(100 * 50, 0);
  picture.take(100, 50, pixels.data(), grey_palette());
  // Twice as wide, three times as high: 10..13 x 7..8 becomes 20..26 x 21..27 and a border.
  const RECT rect = picture.client_rect_of(10, 7, 3, 2, 200, 150);
  EXPECT_EQ(rect.left, 19);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 27);
  EXPECT_EQ(rect.bottom, 28);
  // Shrunk to a third: rounded outwards.
  const RECT small = picture.client_rect_of(10, 10, 1, 1, 33, 16);
  EXPECT_LE(small.left, 10 * 33 / 100);
  EXPECT_GE(small.right, (11 * 33 + 99) / 100);
}

TEST(Win32WindowPicture, ARectangleReachingPastThePictureCopiesWhatIsInside) {
  Win32WindowPicture picture;
  std::vector<uint8_t> pixels(8 * 4, 1);
  picture.take(8, 4, pixels.data(), grey_palette());
  std::vector<uint8_t> next(8 * 4, 9);
  picture.take_rect(6, 2, 10, 10, next.data(), 8);  // clipped, no crash
  picture.take_rect(-5, -5, 3, 3, next.data(), 8);  // wholly outside
  EXPECT_FALSE(picture.empty());
}

TEST(Win32WindowPicture, AScrolledBandMovesUpAndRowsOutsideItStay) {
  // Ten rows of four pixels, each row holding its own number.
  std::vector<uint8_t> pixels;
  for (uint8_t row = 0; row < 10; ++row) pixels.insert(pixels.end(), 4, row);
  Win32WindowPicture picture;
  picture.take(4, 10, pixels.data(), grey_palette());
  picture.scroll({2, 8, 2});  // rows 2..7 move up by two
  // Taken back as one rectangle, the new bottom rows of the band are what the facility
  // sends after a scroll; read the held rows through a copy taken back out.
  std::vector<uint8_t> bottom(4 * 10, 99);
  picture.take_rect(0, 6, 4, 2, bottom.data(), 4);
  EXPECT_EQ(picture.width(), 4);
  EXPECT_EQ(picture.height(), 10);
  EXPECT_EQ(picture.row(0), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(picture.row(1), std::vector<uint8_t>(4, 1));
  EXPECT_EQ(picture.row(2), std::vector<uint8_t>(4, 4));
  EXPECT_EQ(picture.row(5), std::vector<uint8_t>(4, 7));
  EXPECT_EQ(picture.row(6), std::vector<uint8_t>(4, 99));
  EXPECT_EQ(picture.row(8), std::vector<uint8_t>(4, 8));
  EXPECT_EQ(picture.row(9), std::vector<uint8_t>(4, 9));
}

}  // namespace
}  // namespace dialwise
