// One to one, stretched on the server, or stretched here.
#include "screen/x11/window_painter.h"

#include <algorithm>
#include <cstring>

namespace dialwise {
namespace {

// Spans the whole width over rows top up to but not including bottom. That includes the rows the
// scroll uncovers, so one rectangle covers both the moved pixels and the newly drawn ones.
PixelRect band_of(const RowScroll& scroll, int width) {
  return {0, scroll.top, width, scroll.bottom - scroll.top};
}

}  // namespace

WindowPainter::WindowPainter(XConnection& x, Window window) : x_(x), window_(window) {
  XGCValues values{};
  // With the default, every XCopyArea through this GC would queue a GraphicsExpose or NoExpose
  // event.
  values.graphics_exposures = False;
  gc_ = XCreateGC(x_.display(), window_, GCGraphicsExposures, &values);
}

// The X resources are freed through x_, so the connection must outlive the painter.
WindowPainter::~WindowPainter() {
  release_server_copy();
  XFreeGC(x_.display(), gc_);
}

// Also clears the sizes the transform was set for: a new source picture starts without one, and
// prepare_scaling would otherwise skip setting it.
void WindowPainter::release_server_copy() {
  Display* display = x_.display();
  if (source_ != 0) XRenderFreePicture(display, source_);
  if (target_ != 0) XRenderFreePicture(display, target_);
  if (pixmap_ != 0) XFreePixmap(display, pixmap_);
  source_ = target_ = 0;
  pixmap_ = 0;
  pixmap_width_ = pixmap_height_ = 0;
  pixmap_current_ = false;
  scaled_for_width_ = scaled_for_height_ = 0;
}

// The held picture already contains the changes when this runs. The result tells the caller
// whether repainting just the scrolled band and the rectangles is enough (true) or the whole
// window is due (false).
bool WindowPainter::update_server_copy(X11WindowPicture& held, const PictureChanges& changes) {
  if (pixmap_ == 0 || pixmap_width_ != held.width() || pixmap_height_ != held.height()) {
    release_server_copy();
    // The pixmap needs the window's depth, because the same GC draws on both and XCopyArea between
    // different depths is a BadMatch error.
    pixmap_ =
        XCreatePixmap(x_.display(), window_, static_cast<unsigned>(held.width()),
                      static_cast<unsigned>(held.height()), static_cast<unsigned>(x_.depth()));
    pixmap_width_ = held.width();
    pixmap_height_ = held.height();
  }
  // A whole put already shows the scrolled result, so it returns before the scroll step, which
  // would move the rows a second time.
  if (!pixmap_current_ || changes.everything) {
    held.put(pixmap_, gc_, held.bounds(), 0, 0);
    pixmap_current_ = true;
    return false;
  }
  if (changes.scroll) {
    const RowScroll& s = *changes.scroll;
    // Moves rows up by s.by. With top 16, bottom 400 and by 16, rows 32 to 399 land on 16 to 383,
    // while 384 to 399 keep their old pixels until a rectangle covers them. The value of by must
    // not exceed the band's height, or the unsigned height wraps.
    XCopyArea(x_.display(), pixmap_, pixmap_, gc_, 0, s.top + s.by,
              static_cast<unsigned>(pixmap_width_), static_cast<unsigned>(s.bottom - s.top - s.by),
              0, s.top);
  }
  // Must follow the scroll: the rectangles are in after-scroll positions, and put earlier they
  // would be moved along with the band.
  for (const PixelRect& rect : changes.rects) held.put(pixmap_, gc_, rect, rect.x, rect.y);
  return true;
}

void WindowPainter::changed(X11WindowPicture& held, const PictureChanges& changes, int window_width,
                            int window_height) {
  if (held.empty()) return;
  const PixelRect picture = held.bounds();
  if (one_to_one(held, window_width, window_height)) {
    if (!changes.scroll) {
      // Straight from the held picture; the server's copy is not kept meanwhile.
      pixmap_current_ = false;
      if (changes.everything) {
        held.put(window_, gc_, picture, 0, 0);
      } else {
        for (const PixelRect& rect : changes.rects) held.put(window_, gc_, rect, rect.x, rect.y);
      }
      return;
    }
    // The first scroll after a plain change finds the copy out of date, so the picture is sent
    // whole and copied whole. Further scrolls in a row send only the changed rectangles.
    std::vector<PixelRect> copied = {picture};
    if (update_server_copy(held, changes)) {
      copied = changes.rects;
      copied.push_back(band_of(*changes.scroll, picture.width));
    }
    for (const PixelRect& rect : copied) {
      XCopyArea(x_.display(), pixmap_, window_, gc_, rect.x, rect.y,
                static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), rect.x,
                rect.y);
    }
    return;
  }

  // Stretched: what the window must show again.
  std::vector<PixelRect> reached;
  // Starts from the caller's flag and is also set when the server's copy had to be sent whole.
  bool whole = changes.everything;
  if (!x_.server_scaling()) {
    pixmap_current_ = false;  // stretched here: the server's copy is not kept
  } else if (!update_server_copy(held, changes)) {
    whole = true;
  }
  if (whole) {
    reached.push_back({0, 0, window_width, window_height});
  } else {
    if (changes.scroll) {
      reached.push_back(scaled_reach(band_of(*changes.scroll, picture.width), picture.width,
                                     picture.height, window_width, window_height));
    }
    for (const PixelRect& rect : changes.rects) {
      reached.push_back(
          scaled_reach(rect, picture.width, picture.height, window_width, window_height));
    }
  }
  for (const PixelRect& rect : reached) paint_stretched(held, rect, window_width, window_height);
}

void WindowPainter::expose(X11WindowPicture& held, const PixelRect& window_rect, int window_width,
                           int window_height) {
  // Clipping matters beyond saving work: the software path uses window rows as indexes into its
  // samples.
  const PixelRect rect = intersection(window_rect, {0, 0, window_width, window_height});
  if (rect.empty()) return;
  if (held.empty()) {
    // Nothing to show yet: black, as the screens start.
    XSetForeground(x_.display(), gc_, x_.black_pixel());
    XFillRectangle(x_.display(), window_, gc_, rect.x, rect.y, static_cast<unsigned>(rect.width),
                   static_cast<unsigned>(rect.height));
    return;
  }
  if (one_to_one(held, window_width, window_height)) {
    // At this size window and picture coordinates are the same, so the exposed rectangle is also
    // the source rectangle.
    held.put(window_, gc_, rect, rect.x, rect.y);
    return;
  }
  paint_stretched(held, rect, window_width, window_height);
}

void WindowPainter::paint_stretched(X11WindowPicture& held, const PixelRect& window_rect,
                                    int window_width, int window_height) {
  if (window_rect.empty()) return;
  if (!x_.server_scaling()) {
    paint_in_software(held, window_rect, window_width, window_height);
    return;
  }
  prepare_scaling(held, window_width, window_height);
  // Source and target positions are both window coordinates, because the source's transform turns
  // them into picture coordinates. PictOpSrc replaces the old pixels instead of blending with
  // them.
  XRenderComposite(x_.display(), PictOpSrc, source_, None, target_, window_rect.x, window_rect.y, 0,
                   0, window_rect.x, window_rect.y, static_cast<unsigned>(window_rect.width),
                   static_cast<unsigned>(window_rect.height));
}

void WindowPainter::prepare_scaling(X11WindowPicture& held, int window_width, int window_height) {
  Display* display = x_.display();
  // An expose can arrive with the copy out of date, for example when the window is resized after
  // unscrolled one-to-one changes. This check comes first because a new pixmap resets source_ and
  // the scaled sizes tested below.
  if (!pixmap_current_ || pixmap_width_ != held.width() || pixmap_height_ != held.height()) {
    PictureChanges everything;
    everything.everything = true;
    update_server_copy(held, everything);
  }
  if (source_ == 0) {
    XRenderPictFormat* format = XRenderFindVisualFormat(display, x_.visual());
    // Padded edges: the filter's neighbours beyond the edge are the edge itself.
    XRenderPictureAttributes attributes{};
    attributes.repeat = RepeatPad;
    source_ = XRenderCreatePicture(display, pixmap_, format, CPRepeat, &attributes);
    XRenderSetPictureFilter(display, source_, FilterBilinear, nullptr, 0);
    target_ = XRenderCreatePicture(display, window_, format, 0, nullptr);
  }
  if (scaled_for_width_ != window_width || scaled_for_height_ != window_height) {
    // Window pixels are mapped back to picture pixels.
    XTransform transform{};
    // A picture 640 wide in a window 1280 wide gives 0.5, so window column 100 reads around
    // picture column 50.
    transform.matrix[0][0] = XDoubleToFixed(static_cast<double>(held.width()) / window_width);
    transform.matrix[1][1] = XDoubleToFixed(static_cast<double>(held.height()) / window_height);
    transform.matrix[2][2] = XDoubleToFixed(1.0);
    XRenderSetPictureTransform(display, source_, &transform);
    scaled_for_width_ = window_width;
    scaled_for_height_ = window_height;
  }
}

// Fills only window_rect of a window-sized picture, then puts that part. Each window row is a
// weighted mix of two picture rows, themselves stretched across.
void WindowPainter::paint_in_software(X11WindowPicture& held, const PixelRect& window_rect,
                                      int window_width, int window_height) {
  if (!stretched_) stretched_ = std::make_unique<X11WindowPicture>(x_);
  if (!stretched_->resize(window_width, window_height)) return;
  const int key[4] = {held.width(), held.height(), window_width, window_height};
  // The samples depend only on these four sizes, so repaints at unchanged sizes reuse them. The
  // initial zeros match no real size, which forces the first computation.
  if (!std::equal(key, key + 4, samples_for_)) {
    across_ = axis_samples(held.width(), window_width);
    down_ = axis_samples(held.height(), window_height);
    std::copy(key, key + 4, samples_for_);
  }
  // Each picture row is read once, as colours; each stretched row blends two of them.
  const PixelFormat& format = x_.format();
  const auto width = static_cast<size_t>(held.width());
  // Sized before the loop so that it never reallocates there: blend_row takes pointers to two rows
  // at once.
  colours_.resize(width * static_cast<size_t>(held.height()));
  // Cleared on every call, since the held picture may have changed since the last one.
  row_read_.assign(static_cast<size_t>(held.height()), 0);
  blended_.resize(static_cast<size_t>(window_rect.width));
  // Decodes a row on first use only. When 400 rows become 800, neighbouring window rows mostly
  // need the same picture rows, and rows outside the painted part are not decoded at all.
  auto colours_of = [&](int y) {
    Rgb* row = &colours_[static_cast<size_t>(y) * width];
    if (!row_read_[static_cast<size_t>(y)]) {
      held.read_row(y, format, row);
      row_read_[static_cast<size_t>(y)] = 1;
    }
    return row;
  };
  for (int y = window_rect.y; y < window_rect.bottom(); ++y) {
    const auto row = static_cast<size_t>(y);
    blend_row(colours_of(down_.first[row]), colours_of(down_.second[row]), across_,
              down_.weight[row], window_rect.x, window_rect.right(), blended_.data());
    stretched_->write_row(y, window_rect.x, blended_.data(), window_rect.width, format);
  }
  // Only this rectangle was written now; the rest of stretched_ may hold pixels from earlier
  // paints and must not be put.
  stretched_->put(window_, gc_, window_rect, window_rect.x, window_rect.y);
}

}  // namespace dialwise
