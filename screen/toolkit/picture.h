// What the window shows, as pictures: the text grid's cells drawn into an 8-bit
// picture with the text colours, and pictures turned into RGB images (plain code,
// testable without a display) for the message box and for tests.
//
// Implements: text grid cells in code page 437 with the 16 text colours and an
// underline cursor when shown; surfaces through their 256-entry palette.
// Known limits: the cursor does not blink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/toolkit/cell_font.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/surface.h"
#include "screen/toolkit/text_grid.h"

namespace dialwise {

// Rows from the top, three bytes (red, green, blue) per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
  Rgb pixel(int x, int y) const;
  void set(int x, int y, Rgb colour);
  void fill_rect(int x, int y, int w, int h, Rgb colour);  // clipped to the image
};

// The width of a text cell in pixels; the height comes from the grid's row count.
inline constexpr int kTextCellWidth = 8;

// Draws the cells of the grid that meet the rectangle (in pixels) into an 8-bit
// picture of the grid's pixel size, whose palette starts with the 16 text colours.
void draw_grid_cells(Surface& picture, const TextGrid& grid, CellFont& font, const PixelRect& rect);

// The grid as the window shows it at its own size: columns * 8 by rows * cell height.
RgbImage compose_text_grid(const TextGrid& grid, CellFont& font);

// Writes text in cells of the given size at a pixel position (used by the error box).
void draw_cell_text(RgbImage& image, CellFont& font, int x, int y, int cell_width, int cell_height,
                    const std::string& cp437, Rgb foreground, Rgb background);

// The surface's pixels through its palette.
RgbImage compose_surface(const Surface& surface);

}  // namespace dialwise
