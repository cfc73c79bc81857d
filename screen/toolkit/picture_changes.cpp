// Rectangles and the short list that collects them.
#include "screen/toolkit/picture_changes.h"

#include <algorithm>
#include <limits>

namespace dialwise {
namespace {

// What joining two rectangles costs: the pixels of their box that neither covers
// (counted as if they did not overlap, which only makes overlapping pairs cheaper).
long long waste(const PixelRect& a, const PixelRect& b) {
  return bounding_box(a, b).area() - a.area() - b.area();
}

bool meet(const PixelRect& a, const PixelRect& b) {
  // Touching edges count: two rows side by side make one rectangle.
  return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

}  // namespace

bool PixelRect::contains(const PixelRect& other) const {
  if (other.empty()) return true;
  return !empty() && other.x >= x && other.y >= y && other.right() <= right() &&
         other.bottom() <= bottom();
}

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.right(), b.right());
  const int bottom = std::min(a.bottom(), b.bottom());
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

PixelRect bounding_box(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

void RectList::add(PixelRect rect) {
  if (rect.empty()) return;
  // Join with every rectangle it meets while that wastes nothing; the joined one may
  // then meet others, so look again.
  for (bool joined = true; joined;) {
    joined = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      if (it->contains(rect)) return;
      if (rect.contains(*it) || (meet(*it, rect) && waste(*it, rect) <= 0)) {
        rect = bounding_box(*it, rect);
        rects_.erase(it);
        joined = true;
        break;
      }
    }
  }
  rects_.push_back(rect);
  while (rects_.size() > kMostRects) {
    size_t best_a = 0, best_b = 1;
    long long least = std::numeric_limits<long long>::max();
    for (size_t a = 0; a < rects_.size(); ++a) {
      for (size_t b = a + 1; b < rects_.size(); ++b) {
        const long long cost = waste(rects_[a], rects_[b]);
        if (cost < least) {
          least = cost;
          best_a = a;
          best_b = b;
        }
      }
    }
    rects_[best_a] = bounding_box(rects_[best_a], rects_[best_b]);
    rects_.erase(rects_.begin() + static_cast<long>(best_b));
  }
}

}  // namespace dialwise
