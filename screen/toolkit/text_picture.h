// The text grid as the window shows it: an 8-bit picture with the 16 text colours,
// 8-pixel cells of the grid's cell height, kept in step with the grid by redrawing
// only the cells that changed and moving scrolled bands, as the window will.
#pragma once

#include <memory>
#include <string>

#include "screen/toolkit/cell_font.h"
#include "screen/toolkit/picture_changes.h"
#include "screen/toolkit/surface.h"
#include "screen/toolkit/text_grid.h"

namespace dialwise {

class TextPicture {
 public:
  explicit TextPicture(const std::string& font_path);

  // Brings the picture up to the grid and takes the grid's changes; returns what the
  // window must do to follow (everything when the picture's size changed).
  PictureChanges update(TextGrid& grid);
  const Surface& picture() const { return picture_; }

 private:
  void draw_cells(const TextGrid& grid, const PixelRect& rect);

  CellFont font_;
  Surface picture_{0, 0};
};

// Moves the rows of a band of a picture up, as a window does with the same scroll.
void scroll_rows(Surface& picture, const RowScroll& scroll);

}  // namespace dialwise
