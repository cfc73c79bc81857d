// A 256-colour pixel surface: palette indices, a palette, the drawing colours and
// the selected font. What the window shows in graphic mode. It keeps what changed
// since the window last showed it, and where anything was drawn since the last fill,
// so clearing a frame touches only what the previous one drew; and the texts on it,
// so a frame that draws a text exactly as the one before left it keeps its pixels
// instead of clearing and painting them again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/toolkit/palette.h"
#include "screen/toolkit/picture_changes.h"

namespace dialwise {

// A text as it was painted: its font, place, bytes and colours, and the box it
// painted whole (cut to the surface).
struct TextMark {
  int32_t font = 0;
  int x = 0;
  int y = 0;
  std::string text;
  uint8_t foreground = 0;
  uint8_t background = 0;
  PixelRect box;
  // The same text painted the same way: the same pixels.
  bool same_as(const TextMark& o) const {
    return font == o.font && x == o.x && y == o.y && text == o.text && foreground == o.foreground &&
           background == o.background;
  }
};

struct Surface {
  Surface(int w, int h);  // black, palette 0-15 standard, foreground 15, background 0

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major, width * height palette indices
  std::array<Rgb, 256> palette{};
  uint8_t foreground = 15;
  uint8_t background = 0;
  int32_t font = 0;  // selected font handle, 0 for none

  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
  PixelRect bounds() const { return {0, 0, width, height}; }

  // Fills the surface with the background colour. When it was last filled with the
  // same colour, only what was drawn since then is filled again: the rest already is.
  // Texts painted since then and not painted over are left where they are for now:
  // drawn again the same way (keep_text) they stay, and the others are filled when
  // the frame is taken (take_changes) or something else is painted over them.
  void clear();
  // Fills the part of the rectangle inside the surface with the background colour,
  // touching, like clear(), only what was drawn there since the last fill when that
  // fill was in the same colour. What was drawn elsewhere stays as it is. Texts wholly
  // inside the rectangle are left for now, as clear() leaves them.
  void clear_area(const PixelRect& area);
  // Pixels in the rectangle were drawn (by whoever wrote them into `pixels`): texts
  // that were painted there before are no longer whole.
  void drawn(const PixelRect& rect);
  // Before pixels of the rectangle are painted: texts a clear left there are filled
  // with the background first, as the clear would have done.
  void before_paint(const PixelRect& rect);
  // A text is to be drawn: when a clear left the same text, painted the same way and
  // untouched since, it stays as it is and true is returned (nothing to paint).
  bool keep_text(const TextMark& mark);
  // The text was painted whole in mark.box (after drawn(mark.box)).
  void text_painted(const TextMark& mark);
  // Everything is to be shown again (a new palette, or pixels written without drawn()).
  void changed_everywhere() { everything_changed_ = true; }

  bool has_changes() const {
    return everything_changed_ || !changed_.empty() || !left_texts_.empty();
  }
  // What changed since the last call; then nothing has. Texts a clear left and the
  // frame did not draw again are filled first.
  PictureChanges take_changes();

 private:
  void fill_with_background(const PixelRect& rect);  // and note it changed
  // Fills the rectangle but the boxes of the texts left by a clear.
  void fill_around_left_texts(const PixelRect& rect);
  // The texts left by a clear that meet the rectangle are filled and forgotten.
  void fill_left_texts(const PixelRect& rect);
  // Texts painted since the last fill and whole: those inside `area` are left by a
  // clear of it, those that meet it otherwise are forgotten.
  void leave_texts_inside(const PixelRect& area);

  bool everything_changed_ = true;  // a new surface is new everywhere
  RectList changed_;
  std::optional<uint8_t> filled_with_;  // the colour of the last fill of the whole surface
  RectList drawn_since_fill_;
  std::vector<TextMark> texts_;       // painted since the last clear and still whole
  std::vector<TextMark> left_texts_;  // left on the pixels by the last clear, for keeping
};

inline Surface::Surface(int w, int h)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0), filled_with_(0) {
  for (size_t i = 0; i < kPalette16.size(); ++i) palette[i] = kPalette16[i];
}

}  // namespace dialwise
