// The held image: shared or plain memory, conversion, scrolling and puts.
#include "screen/x11/window_picture.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace dialwise {
namespace {

// Pixels this machine can store as whole words: the image's byte order is its own.
bool native_words(const XImage* image) {
  // True when both sides agree, so an MSBFirst image on a big-endian machine also counts: false ==
  // false. When it is false, writing whole words would put the colour bytes in the wrong order,
  // and callers fall back to XPutPixel and XGetPixel.
  return (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
}

}  // namespace

X11WindowPicture::~X11WindowPicture() { release(); }

void X11WindowPicture::release() {
  if (image_ == nullptr) return;
  Display* display = x_.display();
  if (shared_) {
    XShmDetach(display, &segment_);
    XSync(display, False);  // the server lets go of the memory before we do
    XDestroyImage(image_);  // frees the XImage only; the data is the segment
    shmdt(segment_.shmaddr);
  } else {
    XDestroyImage(image_);  // frees the data too
  }
  image_ = nullptr;
  shared_ = false;
  width_ = height_ = 0;
}

// The same size again keeps the image and its pixels. Any other size drops the old image first, so
// a false return leaves the object empty, with width and height 0. Shared memory is tried first,
// and every failure on that path falls through to the plain image below.
bool X11WindowPicture::resize(int width, int height) {
  if (image_ != nullptr && width == width_ && height == height_) return true;
  release();
  if (width <= 0 || height <= 0) return false;
  Display* display = x_.display();
  if (x_.shared_memory()) {
    segment_ = {};
    image_ =
        XShmCreateImage(display, x_.visual(), static_cast<unsigned>(x_.depth()), ZPixmap, nullptr,
                        &segment_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image_ != nullptr) {
      // The size comes from the stride Xlib chose for the image, since a row may be padded beyond
      // width times the pixel size.
      const size_t bytes =
          static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(height);
      segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      // shmat reports failure as -1 rather than null. A failed shmget is given the same value, so
      // one test below covers both.
      segment_.shmaddr = segment_.shmid < 0 ? reinterpret_cast<char*>(-1)
                                            : static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
      if (segment_.shmaddr != reinterpret_cast<char*>(-1)) {
        image_->data = segment_.shmaddr;
        segment_.readOnly = False;
        // A server on another machine cannot attach: then plain puts from now on.
        const bool attached = x_.try_request([&] { XShmAttach(display, &segment_); });
        // Marked for removal now, so the segment goes with the process however it ends.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (attached) {
          shared_ = true;
          width_ = width;
          height_ = height;
          return true;
        }
        shmdt(segment_.shmaddr);
      } else if (segment_.shmid >= 0) {
        shmctl(segment_.shmid, IPC_RMID, nullptr);
      }
      // The segment is detached or was never mapped, so the image must not keep a pointer to it
      // when it is destroyed.
      image_->data = nullptr;
      XDestroyImage(image_);
      image_ = nullptr;
    }
    // This switches shared memory off for the whole connection, so later resizes go straight to
    // the plain image instead of repeating the failed attempt.
    x_.shared_memory_failed();
  }
  // Rows are padded to 32 bits, and the final 0 lets Xlib work out the stride: 3 pixels of 16 bits
  // take 6 bytes, rounded up to 8.
  image_ =
      XCreateImage(display, x_.visual(), static_cast<unsigned>(x_.depth()), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image_ == nullptr) return false;
  // The buffer must come from malloc, because XDestroyImage in release() hands it to free.
  image_->data =
      static_cast<char*>(std::malloc(static_cast<size_t>(image_->bytes_per_line) * height));
  if (image_->data == nullptr) {
    XDestroyImage(image_);
    image_ = nullptr;
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

// Neither y nor the image is checked here: callers clip y to 0..height_ - 1 and make sure that an
// image exists.
uint8_t* X11WindowPicture::row(int y) const {
  return reinterpret_cast<uint8_t*>(image_->data) + static_cast<size_t>(y) * image_->bytes_per_line;
}

void X11WindowPicture::convert(const Surface& picture, const PixelRect& rect,
                               const std::array<uint32_t, 256>& pixels) {
  if (image_ == nullptr) return;
  // Clipping to both the source and the held image keeps the unchecked row pointers below in
  // range. Both use the same coordinates, so a pixel lands where it was in the source.
  const PixelRect inside = intersection(intersection(rect, picture.bounds()), bounds());
  if (inside.empty()) return;
  const int bits = image_->bits_per_pixel;
  for (int y = inside.y; y < inside.bottom(); ++y) {
    const uint8_t* in = picture.row(y) + inside.x;
    if (bits == 32 && native_words(image_)) {
      // The usual case (a 24- or 32-bit display on this machine): one store a pixel.
      uint32_t* out = reinterpret_cast<uint32_t*>(row(y)) + inside.x;
      for (int i = 0; i < inside.width; ++i) out[i] = pixels[in[i]];
    } else if (bits == 16 && native_words(image_)) {
      uint16_t* out = reinterpret_cast<uint16_t*>(row(y)) + inside.x;
      // The palette value is cut to its low 16 bits, which is all that a pixel of this depth
      // holds.
      for (int i = 0; i < inside.width; ++i) out[i] = static_cast<uint16_t>(pixels[in[i]]);
    } else {
      for (int i = 0; i < inside.width; ++i) XPutPixel(image_, inside.x + i, y, pixels[in[i]]);
    }
  }
}

void X11WindowPicture::convert(const RgbImage& picture) {
  if (image_ == nullptr) return;
  // Just the part common to both sizes is written; if the picture is smaller, the remaining right
  // and bottom pixels keep what they held.
  const int w = std::min(width_, picture.width);
  const int h = std::min(height_, picture.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) XPutPixel(image_, x, y, x_.format().encode(picture.pixel(x, y)));
}

void X11WindowPicture::scroll(const RowScroll& scroll) {
  if (image_ == nullptr) return;
  const int top = std::max(scroll.top, 0);
  const int bottom = std::min(scroll.bottom, height_);
  // Nothing moves unless at least one row survives. A band of 10 rows scrolled by 10 has none to
  // keep, and the check also stops the byte count below from going negative.
  if (scroll.by <= 0 || bottom - top <= scroll.by) return;
  if (puts_on_their_way_) {
    XSync(x_.display(), False);
    puts_on_their_way_ = false;
  }
  // Source and destination overlap, hence memmove. With top 0, bottom 100 and by 10, rows 10..99
  // land on 0..89, and rows 90..99 keep their old pixels until a convert or write_row replaces
  // them.
  std::memmove(
      row(top), row(top + scroll.by),
      static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(bottom - top - scroll.by));
}

// Needs an image, a y inside it and room in out for width_ colours, as nothing is checked here.
void X11WindowPicture::read_row(int y, const PixelFormat& format, Rgb* out) const {
  if (image_->bits_per_pixel == 32 && native_words(image_)) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(row(y));
    for (int x = 0; x < width_; ++x) out[x] = format.decode(in[x]);
    return;
  }
  for (int x = 0; x < width_; ++x)
    out[x] = format.decode(static_cast<uint32_t>(XGetPixel(image_, x, y)));
}

// The caller keeps x + count within the width, because the direct stores would otherwise run on
// into the next row.
void X11WindowPicture::write_row(int y, int x, const Rgb* colours, int count,
                                 const PixelFormat& format) {
  if (image_->bits_per_pixel == 32 && native_words(image_)) {
    uint32_t* out = reinterpret_cast<uint32_t*>(row(y)) + x;
    for (int i = 0; i < count; ++i) out[i] = format.encode(colours[i]);
    return;
  }
  for (int i = 0; i < count; ++i) XPutPixel(image_, x + i, y, format.encode(colours[i]));
}

void X11WindowPicture::put(Drawable target, GC gc, const PixelRect& rect, int to_x, int to_y) {
  if (image_ == nullptr) return;
  const PixelRect inside = intersection(rect, bounds());
  if (inside.empty()) return;
  // What clipping took off the left and top is added to the target, so the visible part stays in
  // place. A rectangle at x = -5 sent to 100 starts at 0 in the image and goes to 105.
  to_x += inside.x - rect.x;
  to_y += inside.y - rect.y;
  const auto w = static_cast<unsigned>(inside.width);
  const auto h = static_cast<unsigned>(inside.height);
  // A small rectangle (a row of text cells) goes over the connection, which copies
  // it at once: the server then never reads rows that a scroll is about to move.
  constexpr long long kLargestPlainPut = 16384;  // pixels
  // A 640-pixel-wide strip of 25 rows is 16000 pixels and goes plain; 26 rows are 16640 and use
  // the shared segment.
  if (shared_ && inside.area() > kLargestPlainPut) {
    XShmPutImage(x_.display(), target, gc, image_, inside.x, inside.y, to_x, to_y, w, h, False);
    // No completion event is asked for (the False above), so this flag is what tells scroll() that
    // it must sync before moving rows.
    puts_on_their_way_ = true;
  } else {
    XPutImage(x_.display(), target, gc, image_, inside.x, inside.y, to_x, to_y, w, h);
  }
}

}  // namespace dialwise
