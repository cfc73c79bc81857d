// Keeping the text grid's picture in step with the grid.
#include "screen/toolkit/text_picture.h"

#include <algorithm>
#include <cstring>

#include "screen/toolkit/picture.h"

namespace dialwise {

// Keeps a pixel picture of the text grid by applying the same changes the window is then told to
// make. update() takes the grid's changes, so each call must have its result passed on to the
// window.
TextPicture::TextPicture(const std::string& font_path) : font_(font_path) {}

PictureChanges TextPicture::update(TextGrid& grid) {
  const int width = grid.columns() * kTextCellWidth;
  const int height = grid.rows() * grid.cell_height();
  PictureChanges changes = grid.take_changes(kTextCellWidth);
  // The picture starts at 0 by 0, so the first update of a grid draws it whole.
  if (picture_.width != width || picture_.height != height) {
    picture_ = Surface(width, height);
    changes = PictureChanges{};
    changes.everything = true;
  }
  if (changes.everything) {
    draw_grid_cells(picture_, grid, font_, picture_.bounds());
    return changes;
  }
  // The scroll comes first: cells redrawn before it would be moved up with the band.
  if (changes.scroll) scroll_rows(picture_, *changes.scroll);
  for (const PixelRect& rect : changes.rects) draw_grid_cells(picture_, grid, font_, rect);
  return changes;
}

void scroll_rows(Surface& picture, const RowScroll& scroll) {
  const int top = std::max(scroll.top, 0);
  const int bottom = std::min(scroll.bottom, picture.height);
  // A band no taller than the shift has no row to keep. Otherwise the lowest scroll.by rows hold
  // their old pixels until they are redrawn.
  if (scroll.by <= 0 || bottom - top <= scroll.by) return;
  const size_t row_bytes = static_cast<size_t>(picture.width);
  std::memmove(&picture.at(0, top), &picture.at(0, top + scroll.by),
               row_bytes * static_cast<size_t>(bottom - top - scroll.by));
}

}  // namespace dialwise
