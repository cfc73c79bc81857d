// Narrowing changed rectangles to the pixels that differ from what was shown.
#include "screen/toolkit/shown_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dialwise {
namespace {

// The first index from the left where the two rows differ (they do somewhere),
// compared eight bytes at a time.
int first_difference(const uint8_t* a, const uint8_t* b, int length) {
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (a[i] == b[i]) ++i;
  return i;
}

// The last index where they differ, looked for from the right.
int last_difference(const uint8_t* a, const uint8_t* b, int length) {
  int i = length;
  for (; i >= 8; i -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i - 8, 8);
    std::memcpy(&y, b + i - 8, 8);
    if (x != y) break;
  }
  do {
    --i;
  } while (a[i] == b[i]);
  return i;
}

}  // namespace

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
    int left = rect.right(), right = rect.x, top = rect.bottom(), bottom = rect.y;
    for (int y = rect.y; y < rect.bottom(); ++y) {
      const uint8_t* now = surface.row(y) + rect.x;
      uint8_t* shown = pixels_.data() + static_cast<size_t>(y) * width_ + rect.x;
      if (std::memcmp(now, shown, static_cast<size_t>(rect.width)) == 0) continue;
      const int first = first_difference(now, shown, rect.width);
      const int last = last_difference(now, shown, rect.width);
      std::memcpy(shown + first, now + first, static_cast<size_t>(last - first + 1));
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
