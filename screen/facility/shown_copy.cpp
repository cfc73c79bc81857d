// Narrowing changed rectangles to the pixels that differ from what was shown.
#include "screen/facility/shown_copy.h"

#include <algorithm>
#include <cstring>

namespace dialwise {

// Compares each changed rectangle row by row with a kept copy of the pixels, shrinks it to the box
// around the differences and updates the copy on the way, so an overlapping rectangle later in the
// list does not report them again.
PictureChanges ShownCopy::narrow(const Surface& surface, PictureChanges changes) {
  if (changes.everything || width_ != surface.width || pixels_.size() != surface.pixels.size()) {
    pixels_ = surface.pixels;
    width_ = surface.width;
    changes.everything = true;
    changes.rects.clear();
    return changes;
  }
  std::vector<PixelRect> narrowed;
  for (const PixelRect& changed : changes.rects) {
    const PixelRect rect = intersection(changed, surface.bounds());
    // The box starts inside out: the first differing row sets all four edges, and with none left
    // stays at or beyond right, dropping the rectangle.
    int left = rect.right(), right = rect.x, top = rect.bottom(), bottom = rect.y;
    for (int y = rect.y; y < rect.bottom(); ++y) {
      const uint8_t* now = surface.row(y) + rect.x;
      uint8_t* shown = pixels_.data() + static_cast<size_t>(y) * width_ + rect.x;
      if (std::memcmp(now, shown, static_cast<size_t>(rect.width)) == 0) continue;
      // memcmp found a difference, so both scans stop within the row.
      int first = 0, last = rect.width - 1;
      while (now[first] == shown[first]) ++first;
      while (now[last] == shown[last]) --last;
      std::memcpy(shown + first, now + first, static_cast<size_t>(last - first + 1));
      // With rect.x 10 and differences at offsets 2 to 5, left becomes 12 and right 16, one past
      // the last.
      left = std::min(left, rect.x + first);
      right = std::max(right, rect.x + last + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
    if (left < right) narrowed.push_back({left, top, right - left, bottom - top});
  }
  changes.rects = std::move(narrowed);
  return changes;
}

}  // namespace dialwise
