// The held DIB and its painting: an 8-bit top-down DIB with a palette, stretched to
// the window by GDI.
#include "screen/win32/window_picture.h"

#include <algorithm>
#include <cstring>

namespace dialwise {

Win32WindowPicture::Win32WindowPicture() {
  info_.header.biSize = sizeof info_.header;
  info_.header.biPlanes = 1;
  info_.header.biBitCount = 8;
  info_.header.biCompression = BI_RGB;
  info_.header.biClrUsed = 256;
}

void Win32WindowPicture::take(int width, int height, const uint8_t* pixels,
                              const std::array<Rgb, 256>& palette) {
  width_ = width;
  height_ = height;
  stride_ = (width + 3) / 4 * 4;
  bits_.assign(static_cast<size_t>(stride_) * height, 0);
  info_.header.biWidth = width;
  info_.header.biHeight = -height;  // negative: rows from the top, as the program keeps them
  take_rect(0, 0, width, height, pixels, width);
  take_palette(palette);
}

void Win32WindowPicture::take_rect(int x, int y, int width, int height, const uint8_t* pixels,
                                   int pitch) {
  // Clipped to the picture: a rectangle reaching past it copies what lies inside.
  const int left = std::max(0, x);
  const int top = std::max(0, y);
  const int right = std::min(width_, x + width);
  const int bottom = std::min(height_, y + height);
  for (int row = top; row < bottom; ++row) {
    std::memcpy(&bits_[static_cast<size_t>(row) * stride_ + left],
                pixels + static_cast<size_t>(row) * pitch + left,
                static_cast<size_t>(std::max(0, right - left)));
  }
}

void Win32WindowPicture::take_palette(const std::array<Rgb, 256>& palette) {
  palette_ = palette;
  for (size_t i = 0; i < palette.size(); ++i) {
    info_.colours[i] = {palette[i].b, palette[i].g, palette[i].r, 0};
  }
}

void Win32WindowPicture::scroll(const RowScroll& scroll) {
  const int top = std::max(0, scroll.top);
  const int bottom = std::min(height_, scroll.bottom);
  if (scroll.by <= 0 || bottom - top <= scroll.by) return;
  std::memmove(&bits_[static_cast<size_t>(top) * stride_],
               &bits_[static_cast<size_t>(top + scroll.by) * stride_],
               static_cast<size_t>(bottom - top - scroll.by) * stride_);
}

RECT Win32WindowPicture::client_rect_of(int x, int y, int width, int height, int client_width,
                                        int client_height) const {
  if (empty()) return {0, 0, client_width, client_height};
  // Scaled outwards, so every client pixel the rectangle touches is inside.
  const auto scale_down = [](int value, int client, int picture) {
    return static_cast<LONG>(static_cast<int64_t>(value) * client / picture);
  };
  const auto scale_up = [](int value, int client, int picture) {
    return static_cast<LONG>((static_cast<int64_t>(value) * client + picture - 1) / picture);
  };
  RECT rect{scale_down(x, client_width, width_) - 1, scale_down(y, client_height, height_) - 1,
            scale_up(x + width, client_width, width_) + 1,
            scale_up(y + height, client_height, height_) + 1};
  rect.left = std::max<LONG>(0, rect.left);
  rect.top = std::max<LONG>(0, rect.top);
  rect.right = std::min<LONG>(client_width, rect.right);
  rect.bottom = std::min<LONG>(client_height, rect.bottom);
  return rect;
}

int Win32WindowPicture::paint(HDC dc, int client_width, int client_height) const {
  if (empty() || client_width <= 0 || client_height <= 0) return 0;
  const bool stretched = client_width != width_ || client_height != height_;
  // HALFTONE averages the pixels a stretched picture covers; it needs the brush
  // origin set again after it is chosen.
  SetStretchBltMode(dc, stretched ? HALFTONE : COLORONCOLOR);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  return StretchDIBits(dc, 0, 0, client_width, client_height, 0, 0, width_, height_, bits_.data(),
                       reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace dialwise
