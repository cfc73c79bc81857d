// Composing the grid and the surface into RGB images, and drawing them with OpenGL.
#include "screen/facility/picture.h"

#include <algorithm>

namespace dialwise {
namespace {

constexpr int kCursorRows = 2;  // the underline cursor's height at the cell's bottom

// Paints background as well as foreground, so it replaces whatever the cell covered. Pixels
// outside the image are skipped here because set() does not check its coordinates.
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
  // Rows follow each other from the top, three bytes a pixel: in an image 100 wide, (2, 1) starts
  // at byte (100 + 2) * 3 = 306. The coordinates must lie inside the image.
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
  // Clips to the image, so a rectangle may hang over an edge or lie wholly outside.
  for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
    for (int column = std::max(0, x); column < std::min(width, x + w); ++column)
      set(column, row, colour);
}

RgbImage compose_text_grid(const TextGrid& grid, CellFont& font) {
  const int cell_height = grid.cell_height();
  RgbImage image(grid.columns() * kTextCellWidth, grid.rows() * cell_height);
  // Grid rows and columns count from 1, pixels from 0, hence the - 1 in the positions below.
  for (int row = 1; row <= grid.rows(); ++row) {
    for (int column = 1; column <= grid.columns(); ++column) {
      const TextCell& cell = grid.cell(row, column);
      paint_cell(image, font.mask(cell.ch, kTextCellWidth, cell_height),
                 (column - 1) * kTextCellWidth, (row - 1) * cell_height,
                 kPalette16[cell.foreground & 15], kPalette16[cell.background & 15]);
    }
  }
  // Since rows count from 1, row times height is the cell's lower edge: in row 1 with cells 16
  // high, the cursor fills pixel rows 14 and 15.
  if (grid.cursor_shown()) {
    const TextCell& cell = grid.cell(grid.cursor_row(), grid.cursor_column());
    image.fill_rect((grid.cursor_column() - 1) * kTextCellWidth,
                    grid.cursor_row() * cell_height - kCursorRows, kTextCellWidth, kCursorRows,
                    kPalette16[cell.foreground & 15]);
  }
  return image;
}

void draw_cell_text(RgbImage& image, CellFont& font, int x, int y, int cell_width,
                    int cell_height, const std::string& cp437, Rgb foreground, Rgb background) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    // Without the cast, characters above 127 could turn into negative codes where char is signed.
    paint_cell(image, font.mask(static_cast<uint8_t>(cp437[i]), cell_width, cell_height),
               x + static_cast<int>(i) * cell_width, y, foreground, background);
  }
}

RgbImage compose_surface(const Surface& surface) {
  RgbImage image(surface.width, surface.height);
  uint8_t* out = image.rgb.data();
  // The output pointer moves on without checks, so the surface must hold exactly width * height
  // pixels, row by row.
  for (uint8_t index : surface.pixels) {
    const Rgb& colour = surface.palette[index];
    *out++ = colour.r;
    *out++ = colour.g;
    *out++ = colour.b;
  }
  return image;
}

}  // namespace dialwise
