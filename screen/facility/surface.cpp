// Clearing a surface and keeping what changed on it.
#include "screen/facility/surface.h"

namespace dialwise {

void Surface::clear() {
  if (filled_with_ == background) {
    // Only what was drawn since the last fill can differ from the colour.
    for (const PixelRect& rect : drawn_since_fill_.rects()) {
      const PixelRect inside = intersection(rect, bounds());
      for (int y = inside.y; y < inside.bottom(); ++y) {
        uint8_t* row = &at(0, y);
        std::fill(row + inside.x, row + inside.right(), background);
      }
      changed_.add(inside);
    }
  } else {
    std::fill(pixels.begin(), pixels.end(), background);
    filled_with_ = background;
    everything_changed_ = true;
  }
  drawn_since_fill_.clear();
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
