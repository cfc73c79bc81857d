// A 256-colour pixel surface: palette indices, a palette, the drawing colours and
// the selected font. What the window shows in graphic mode. It keeps what changed
// since the window last showed it, and where anything was drawn since the last fill,
// so clearing a frame touches only what the previous one drew.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "screen/facility/palette.h"
#include "screen/facility/picture_changes.h"

namespace dialwise {

struct Surface {
  Surface(int w, int h);   // black, palette 0-15 standard, foreground 15, background 0

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;     // row-major, width * height palette indices
  std::array<Rgb, 256> palette{};
  uint8_t foreground = 15;
  uint8_t background = 0;
  int32_t font = 0;                // selected font handle, 0 for none

  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
  PixelRect bounds() const { return {0, 0, width, height}; }

  // Fills the surface with the background colour. When it was last filled with the
  // same colour, only what was drawn since then is filled again: the rest already is.
  void clear();
  // Fills the part of the rectangle inside the surface with the background colour,
  // touching, like clear(), only what was drawn there since the last fill when that
  // fill was in the same colour. What was drawn elsewhere stays as it is.
  void clear_area(const PixelRect& area);
  // Pixels in the rectangle were drawn (by whoever wrote them into `pixels`).
  void drawn(const PixelRect& rect);
  // Everything is to be shown again (a new palette, or pixels written without drawn()).
  void changed_everywhere() { everything_changed_ = true; }

  bool has_changes() const { return everything_changed_ || !changed_.empty(); }
  // What changed since the last call; then nothing has.
  PictureChanges take_changes();

 private:
  void fill_with_background(const PixelRect& rect);  // and note it changed

  bool everything_changed_ = true;        // a new surface is new everywhere
  RectList changed_;
  std::optional<uint8_t> filled_with_;    // the colour of the last fill of the whole surface
  RectList drawn_since_fill_;
};

inline Surface::Surface(int w, int h)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0), filled_with_(0) {
  for (size_t i = 0; i < kPalette16.size(); ++i) palette[i] = kPalette16[i];
}

}  // namespace dialwise
