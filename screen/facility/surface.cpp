// Clearing a surface and keeping what changed on it.
#include "screen/facility/surface.h"

namespace dialwise {

void Surface::clear() {
  if (filled_with_ == background) {
    clear_area(bounds());  // only what was drawn since the last fill can differ
    return;
  }
  std::fill(pixels.begin(), pixels.end(), background);
  filled_with_ = background;
  everything_changed_ = true;
  drawn_since_fill_.clear();
}

void Surface::fill_with_background(const PixelRect& rect) {
  for (int y = rect.y; y < rect.bottom(); ++y) {
    uint8_t* row = &at(0, y);
    std::fill(row + rect.x, row + rect.right(), background);
  }
  changed_.add(rect);
}

void Surface::clear_area(const PixelRect& area) {
  const PixelRect within = intersection(area, bounds());
  if (within.empty()) return;
  if (filled_with_ != background) {
    // Anything may be there: fill all of it. What was drawn since the last fill is
    // still listed, which only makes a later clear() fill a little more.
    fill_with_background(within);
    return;
  }
  RectList still_drawn;
  for (const PixelRect& rect : drawn_since_fill_.rects()) {
    fill_with_background(intersection(rect, within));
    // What is left of the rectangle around the cleared area: the rows above and
    // below it, and beside it the parts left and right.
    const int top = std::clamp(within.y, rect.y, rect.bottom());
    const int bottom = std::clamp(within.bottom(), rect.y, rect.bottom());
    still_drawn.add({rect.x, rect.y, rect.width, top - rect.y});
    still_drawn.add({rect.x, bottom, rect.width, rect.bottom() - bottom});
    if (bottom > top) {
      const int left = std::clamp(within.x, rect.x, rect.right());
      const int right = std::clamp(within.right(), rect.x, rect.right());
      still_drawn.add({rect.x, top, left - rect.x, bottom - top});
      still_drawn.add({right, top, rect.right() - right, bottom - top});
    }
  }
  drawn_since_fill_ = still_drawn;
}

void Surface::drawn(const PixelRect& rect) {
  const PixelRect inside = intersection(rect, bounds());
  if (inside.empty()) return;
  changed_.add(inside);
  drawn_since_fill_.add(inside);
}

PictureChanges Surface::take_changes() {
  PictureChanges changes;
  changes.everything = everything_changed_;
  if (!everything_changed_) changes.rects = changed_.rects();
  everything_changed_ = false;
  changed_.clear();
  return changes;
}

}  // namespace dialwise
