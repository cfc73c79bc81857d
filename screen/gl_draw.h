// What the window shows, as pictures and as OpenGL drawing. The text grid and the
// 256-colour surface are first turned into RGB images (plain code, testable without
// a display); one texture per window then carries the image to the screen as a
// single quad filling the window.
//
// Implements: text grid cells in code page 437 with the 16 text colours and an
// underline cursor when shown; surfaces through their 256-entry palette; stretching
// with linear filtering (exact texels when the window is the picture's size).
// Known limits: the cursor does not blink; OpenGL 1.1 only, one texture per picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/cell_font.h"
#include "screen/palette.h"
#include "screen/surface.h"
#include "screen/text_grid.h"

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

// The grid as the window shows it at its own size: columns * 8 by rows * cell height.
RgbImage compose_text_grid(const TextGrid& grid, CellFont& font);

// Writes text in cells of the given size at a pixel position (used by the error box).
void draw_cell_text(RgbImage& image, CellFont& font, int x, int y, int cell_width,
                    int cell_height, const std::string& cp437, Rgb foreground, Rgb background);

// The surface's pixels through its palette.
RgbImage compose_surface(const Surface& surface);

// One picture in the current OpenGL context, drawn over the whole viewport.
class GlPicture {
 public:
  GlPicture() = default;
  GlPicture(const GlPicture&) = delete;
  GlPicture& operator=(const GlPicture&) = delete;

  // Loads the image into the texture (made on first use in the current context).
  void upload(const RgbImage& image);
  // Draws the picture stretched to the viewport: texel for pixel when the viewport
  // has the picture's size, linearly filtered otherwise. Does nothing before upload.
  void draw(int viewport_width, int viewport_height) const;
  bool loaded() const { return width_ > 0; }
  // The context that held the texture is gone (its window was destroyed).
  void forget() { texture_ = 0; width_ = height_ = 0; }
  // Deletes the texture; the picture's context must be current.
  void release();

 private:
  unsigned texture_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace dialwise
