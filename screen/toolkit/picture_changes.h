// What changed in a picture since the window last showed it: rectangles of pixels,
// perhaps a band of rows that moved up (a scrolling text region), or everything.
// The facility collects them while the program draws; a window backend then converts
// and sends only those pixels, and moves the band on the server.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace dialwise {

// A rectangle of pixels; empty when it has no width or height.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(width) * height; }
  int right() const { return x + width; }    // exclusive
  int bottom() const { return y + height; }  // exclusive
  bool contains(const PixelRect& other) const;
  bool operator==(const PixelRect&) const = default;
};

// The part of a rectangle inside another (empty when they do not meet).
PixelRect intersection(const PixelRect& a, const PixelRect& b);
// The smallest rectangle holding both (an empty one adds nothing).
PixelRect bounding_box(const PixelRect& a, const PixelRect& b);

// A short list of rectangles that together cover everything added. A rectangle that
// meets another is joined with it when their box costs little more than the two
// did; past a handful, the pair whose box wastes least is joined, so the list stays
// short whatever the program draws.
class RectList {
 public:
  static constexpr size_t kMostRects = 8;

  void add(PixelRect rect);
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  const std::vector<PixelRect>& rects() const { return rects_; }

 private:
  std::vector<PixelRect> rects_;
};

// Pixel rows [top, bottom) moved up by `by` rows: the rows that left the band at its
// top are gone, and the `by` rows at its bottom are among the changed rectangles.
struct RowScroll {
  int top = 0;
  int bottom = 0;
  int by = 0;
  bool operator==(const RowScroll&) const = default;
};

// Applied in this order to what the window showed, they give the picture as it is:
// everything new, or first the scroll and then the rectangles.
struct PictureChanges {
  bool everything = false;
  std::optional<RowScroll> scroll;
  std::vector<PixelRect> rects;

  bool any() const { return everything || scroll.has_value() || !rects.empty(); }
};

}  // namespace dialwise
