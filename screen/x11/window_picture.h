// A picture held in the X server's pixel format on our side: the window's whole
// picture, from which changed rectangles and exposed parts are put again without
// drawing anything anew. In shared memory (MIT-SHM) when the server can reach it, so
// a large put costs the server one copy; small ones, and all of them when the server
// cannot reach our memory, are sent over the connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <cstdint>

#include "screen/toolkit/picture.h"
#include "screen/toolkit/picture_changes.h"
#include "screen/toolkit/surface.h"
#include "screen/x11/x_connection.h"

namespace dialwise {

class X11WindowPicture {
 public:
  explicit X11WindowPicture(XConnection& x) : x_(x) {}
  ~X11WindowPicture();
  X11WindowPicture(const X11WindowPicture&) = delete;
  X11WindowPicture& operator=(const X11WindowPicture&) = delete;

  // Makes the image this size (its pixels are then undefined); false when no memory.
  bool resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return image_ == nullptr; }
  bool shared() const { return shared_; }
  PixelRect bounds() const { return {0, 0, width_, height_}; }

  // The picture's pixels in the rectangle, through the palette's pixel values.
  void convert(const Surface& picture, const PixelRect& rect,
               const std::array<uint32_t, 256>& pixels);
  void convert(const RgbImage& picture);
  // The band's rows move up as the picture's did. A put from shared memory that the
  // server has not done yet would read the moved rows, and the window's own band
  // move would then move them twice: such puts are waited for first.
  void scroll(const RowScroll& scroll);
  // A row's colours, and colours written into a row from column x on.
  void read_row(int y, const PixelFormat& format, Rgb* out) const;
  void write_row(int y, int x, const Rgb* colours, int count, const PixelFormat& format);

  // Sends the rectangle to the drawable, its corner at (to_x, to_y).
  void put(Drawable target, GC gc, const PixelRect& rect, int to_x, int to_y);

 private:
  void release();
  uint8_t* row(int y) const;

  XConnection& x_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  bool puts_on_their_way_ = false;  // shared-memory puts the server may not have done yet
  int width_ = 0;
  int height_ = 0;
};

}  // namespace dialwise
