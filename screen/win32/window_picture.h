// The picture the window shows, held as a device-independent bitmap: 8-bit palette
// indices with their 256-colour palette, rows from the top, as the program draws them
// (the text grid's picture and a graphic surface alike). Changed rectangles and
// scrolled bands are taken into it; painting stretches it to the client area with
// StretchDIBits, HALFTONE (smooth) when the sizes differ, plain copying when they match.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "screen/toolkit/palette.h"
#include "screen/toolkit/picture_changes.h"

namespace dialwise {

class Win32WindowPicture {
 public:
  Win32WindowPicture();

  bool empty() const { return width_ == 0; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Takes a whole picture (a new size, or the first one).
  void take(int width, int height, const uint8_t* pixels, const std::array<Rgb, 256>& palette);
  // Takes the pixels of one rectangle of a picture of the size already held.
  void take_rect(int x, int y, int width, int height, const uint8_t* pixels, int pitch);
  void take_palette(const std::array<Rgb, 256>& palette);
  bool has_palette(const std::array<Rgb, 256>& palette) const { return palette_ == palette; }
  // The palette indices of a row as held (for tests).
  std::vector<uint8_t> row(int y) const {
    const auto start = bits_.begin() + static_cast<long>(y) * stride_;
    return std::vector<uint8_t>(start, start + width_);
  }
  // Moves a band of rows up, as a scrolling text region does: the rows that leave
  // its top are gone; its last `by` rows keep what they held until they are taken.
  void scroll(const RowScroll& scroll);

  // Where a rectangle of the picture lands in a client area of the given size,
  // widened by a pixel on each side for the smoothing filter's reach.
  RECT client_rect_of(int x, int y, int width, int height, int client_width,
                      int client_height) const;

  // Paints the whole picture stretched to the client area (the device context clips
  // it to what needs painting). The number of lines drawn, 0 on failure.
  int paint(HDC dc, int client_width, int client_height) const;

 private:
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  };

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;  // DIB rows are padded to whole 32-bit words
  std::vector<uint8_t> bits_;
  std::array<Rgb, 256> palette_{};
  Info info_{};
};

}  // namespace dialwise
