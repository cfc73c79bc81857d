// Drawing the grid's cells into a picture, and pictures into RGB images.
#include "screen/toolkit/picture.h"

#include <algorithm>

namespace dialwise {
namespace {

// Turns text cells into palette indices and palette indices into RGB bytes. draw_grid_cells()
// writes indices 0 to 15 into a Surface, and compose_surface() looks them up in that surface's
// palette; compose_text_grid() runs the two in turn over a whole grid. draw_cell_text() takes a
// separate path, painting glyph masks straight into an RgbImage in the caller's colours, clipped
// pixel by pixel.
constexpr int kCursorRows = 2;  // the underline cursor's height at the cell's bottom

void paint_cell(RgbImage& image, const CellMask& mask, int x0, int y0, Rgb foreground,
                Rgb background) {
  for (int y = 0; y < mask.height; ++y) {
    if (y0 + y < 0 || y0 + y >= image.height) continue;
    for (int x = 0; x < mask.width; ++x) {
      if (x0 + x < 0 || x0 + x >= image.width) continue;
      image.set(x0 + x, y0 + y, mask.at(x, y) ? foreground : background);
    }
  }
}

}  // namespace

Rgb RgbImage::pixel(int x, int y) const {
  // The cast comes first so that the product is computed in size_t, not int. Callers keep x and y
  // inside the image; at width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 3 = 69.
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

void RgbImage::set(int x, int y, Rgb colour) {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  rgb[at] = colour.r;
  rgb[at + 1] = colour.g;
  rgb[at + 2] = colour.b;
}

void RgbImage::fill_rect(int x, int y, int w, int h, Rgb colour) {
  // Clamping both ends clips the rectangle: x = -2 with w = 5 fills columns 0 to 2.
  for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
    for (int column = std::max(0, x); column < std::min(width, x + w); ++column)
      set(column, row, colour);
}

void draw_grid_cells(Surface& picture, const TextGrid& grid, CellFont& font,
                     const PixelRect& rect) {
  const int cell_height = grid.cell_height();
  if (picture.width != grid.columns() * kTextCellWidth ||
      picture.height != grid.rows() * cell_height) {
    return;  // not this grid's picture
  }
  const PixelRect inside = intersection(rect, picture.bounds());
  if (inside.empty()) return;
  // Cells count from 1 and right() is exclusive, hence the + 1 and - 1: x = 8 with width 8 gives
  // columns 2 to 2. A cell touched only in part is redrawn whole.
  const int first_column = inside.x / kTextCellWidth + 1;
  const int last_column = std::min(grid.columns(), (inside.right() - 1) / kTextCellWidth + 1);
  const int first_row = inside.y / cell_height + 1;
  const int last_row = std::min(grid.rows(), (inside.bottom() - 1) / cell_height + 1);
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) {
      const TextCell& cell = grid.cell(row, column);
      const CellMask& mask = font.mask(cell.ch, kTextCellWidth, cell_height);
      const uint8_t on = cell.foreground & 15;
      const uint8_t off = cell.background & 15;
      const int x0 = (column - 1) * kTextCellWidth;
      const int y0 = (row - 1) * cell_height;
      for (int y = 0; y < mask.height; ++y) {
        uint8_t* out = &picture.at(x0, y0 + y);
        const uint8_t* covered = &mask.covered[static_cast<size_t>(y) * mask.width];
        for (int x = 0; x < mask.width; ++x) out[x] = covered[x] ? on : off;
      }
    }
  }
  // Comes after the cells, which would otherwise paint over it, and only when the cursor's own
  // cell was redrawn.
  if (grid.cursor_shown() && grid.cursor_row() >= first_row && grid.cursor_row() <= last_row &&
      grid.cursor_column() >= first_column && grid.cursor_column() <= last_column) {
    const TextCell& cell = grid.cell(grid.cursor_row(), grid.cursor_column());
    // With rows counted from 1, row * cell_height is the first pixel row below the cell: row 2 at
    // height 16 paints pixel rows 30 and 31.
    for (int y = grid.cursor_row() * cell_height - kCursorRows; y < grid.cursor_row() * cell_height;
         ++y) {
      uint8_t* out = &picture.at((grid.cursor_column() - 1) * kTextCellWidth, y);
      std::fill(out, out + kTextCellWidth, static_cast<uint8_t>(cell.foreground & 15));
    }
  }
}

RgbImage compose_text_grid(const TextGrid& grid, CellFont& font) {
  Surface picture(grid.columns() * kTextCellWidth, grid.rows() * grid.cell_height());
  draw_grid_cells(picture, grid, font, picture.bounds());
  return compose_surface(picture);
}

void draw_cell_text(RgbImage& image, CellFont& font, int x, int y, int cell_width, int cell_height,
                    const std::string& cp437, Rgb foreground, Rgb background) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    // Without the cast, bytes from 128 up would turn negative where char is signed.
    paint_cell(image, font.mask(static_cast<uint8_t>(cp437[i]), cell_width, cell_height),
               x + static_cast<int>(i) * cell_width, y, foreground, background);
  }
}

RgbImage compose_surface(const Surface& surface) {
  RgbImage image(surface.width, surface.height);
  uint8_t* out = image.rgb.data();
  for (uint8_t index : surface.pixels) {
    const Rgb& colour = surface.palette[index];
    *out++ = colour.r;
    *out++ = colour.g;
    *out++ = colour.b;
  }
  return image;
}

}  // namespace dialwise
