// Clearing a surface, keeping what changed on it, and keeping texts that a frame
// draws again exactly as the frame before left them.
#include "screen/toolkit/surface.h"

namespace dialwise {
namespace {

// What is left of `from` around `hole`: up to four rectangles.
void subtract(const PixelRect& from, const PixelRect& hole, std::vector<PixelRect>& out) {
  const PixelRect cut = intersection(from, hole);
  if (cut.empty()) {
    if (!from.empty()) out.push_back(from);
    return;
  }
  const PixelRect pieces[] = {
      // clang-format off
      {from.x, from.y, from.width, cut.y - from.y},                 // above
      {from.x, cut.bottom(), from.width, from.bottom() - cut.bottom()},  // below
      {from.x, cut.y, cut.x - from.x, cut.height},                  // left
      {cut.right(), cut.y, from.right() - cut.right(), cut.height},    // right
      // clang-format on
  };
  for (const PixelRect& piece : pieces) {
    if (!piece.empty()) out.push_back(piece);
  }
}

bool meets(const PixelRect& a, const PixelRect& b) { return !intersection(a, b).empty(); }

}  // namespace

void Surface::clear() {
  if (filled_with_ == background) {
    clear_area(bounds());  // only what was drawn since the last fill can differ
    return;
  }
  std::fill(pixels.begin(), pixels.end(), background);
  filled_with_ = background;
  everything_changed_ = true;
  drawn_since_fill_.clear();
  texts_.clear();
  left_texts_.clear();
}

void Surface::fill_with_background(const PixelRect& rect) {
  if (rect.empty()) return;
  for (int y = rect.y; y < rect.bottom(); ++y) {
    uint8_t* row = &at(0, y);
    std::fill(row + rect.x, row + rect.right(), background);
  }
  changed_.add(rect);
}

void Surface::fill_around_left_texts(const PixelRect& rect) {
  std::vector<PixelRect> pieces{rect};
  for (const TextMark& left : left_texts_) {
    std::vector<PixelRect> rest;
    for (const PixelRect& piece : pieces) subtract(piece, left.box, rest);
    pieces.swap(rest);
  }
  for (const PixelRect& piece : pieces) fill_with_background(piece);
}

void Surface::fill_left_texts(const PixelRect& rect) {
  for (auto it = left_texts_.begin(); it != left_texts_.end();) {
    if (!meets(it->box, rect)) {
      ++it;
      continue;
    }
    const PixelRect box = it->box;
    it = left_texts_.erase(it);
    fill_around_left_texts(box);  // another left text may share part of the box
  }
}

void Surface::leave_texts_inside(const PixelRect& area) {
  for (const TextMark& text : texts_) {
    if (area.contains(text.box)) {
      left_texts_.push_back(text);
    }
  }
  // A text the area only meets is cleared in part: it is no longer whole.
  std::erase_if(texts_, [&](const TextMark& text) { return meets(text.box, area); });
}

void Surface::clear_area(const PixelRect& area) {
  const PixelRect within = intersection(area, bounds());
  if (within.empty()) return;
  if (filled_with_ != background) {
    // Anything may be there: fill all of it. What was drawn since the last fill is
    // still listed, which only makes a later clear() fill a little more.
    fill_left_texts(within);
    std::erase_if(texts_, [&](const TextMark& text) { return meets(text.box, within); });
    fill_with_background(within);
    return;
  }
  leave_texts_inside(within);
  RectList still_drawn;
  for (const PixelRect& rect : drawn_since_fill_.rects()) {
    fill_around_left_texts(intersection(rect, within));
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
  // The texts left in place still have their pixels.
  for (const TextMark& left : left_texts_) still_drawn.add(left.box);
  drawn_since_fill_ = still_drawn;
}

void Surface::drawn(const PixelRect& rect) {
  const PixelRect inside = intersection(rect, bounds());
  if (inside.empty()) return;
  changed_.add(inside);
  drawn_since_fill_.add(inside);
  std::erase_if(texts_, [&](const TextMark& text) { return meets(text.box, inside); });
}

void Surface::before_paint(const PixelRect& rect) { fill_left_texts(intersection(rect, bounds())); }

bool Surface::keep_text(const TextMark& mark) {
  for (auto it = left_texts_.begin(); it != left_texts_.end(); ++it) {
    if (!it->same_as(mark)) continue;
    TextMark kept = *it;
    left_texts_.erase(it);
    texts_.push_back(std::move(kept));
    return true;
  }
  return false;
}

void Surface::text_painted(const TextMark& mark) {
  const PixelRect inside = intersection(mark.box, bounds());
  if (inside.empty()) return;
  TextMark painted = mark;
  painted.box = inside;
  texts_.push_back(std::move(painted));
}

PictureChanges Surface::take_changes() {
  // The frame is done: texts the last clear left and the frame did not draw again go.
  fill_left_texts(bounds());
  PictureChanges changes;
  changes.everything = everything_changed_;
  if (!everything_changed_) changes.rects = changed_.rects();
  everything_changed_ = false;
  changed_.clear();
  return changes;
}

}  // namespace dialwise
