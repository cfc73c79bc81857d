// Character cells for the text screen: FreeType letters and drawn line characters.
#include "screen/toolkit/cell_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/cp437.h"

namespace dialwise {
namespace {

constexpr uint8_t kFirstDrawn = 176;  // light shade
constexpr uint8_t kLastDrawn = 223;   // upper half block

// The arms of a box-drawing character: 0 none, 1 single line, 2 double line.
struct BoxArms {
  uint8_t up, down, left, right;
};

// Bytes 179-218 of the code page.
constexpr BoxArms kBoxArms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // 179 │┤╡╢╖
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // 184 ╕╣║╗╝
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // 189 ╜╛┐└┴
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // 194 ┬├─┼╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // 199 ╟╚╔╩╦
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // 204 ╠═╬╧╨
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // 209 ╤╥╙╘╒
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // 214 ╓╫╪┘┌
};

// A pixel plane the size of a cell.
struct Plane {
  int width, height;
  std::vector<uint8_t> on;
  Plane(int w, int h) : width(w), height(h), on(static_cast<size_t>(w) * h, 0) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t& at(int x, int y) { return on[static_cast<size_t>(y) * width + x]; }
  uint8_t get(int x, int y) const { return on[static_cast<size_t>(y) * width + x]; }
  void fill(int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) at(x, y) = 1;
  }
};

// Double lines are the outline of a three-pixel-wide bar: the bars of all double
// arms are joined, and the pixels on the edge of that shape are the lines. Single
// lines run through the middle of the cell and stop at a double line they meet
// end-on, but cross it when they go on past it.
void draw_box_character(uint8_t byte, CellMask& mask) {
  const BoxArms arms = kBoxArms[byte - 179];
  const int w = mask.width, h = mask.height;
  const int mx = w / 2 - 1, my = h / 2;
  const bool vertical_double = arms.up == 2 || arms.down == 2;
  const bool horizontal_double = arms.left == 2 || arms.right == 2;

  Plane bar(w, h);
  if (arms.up == 2) bar.fill(mx - 1, 0, mx + 1, horizontal_double ? my + 1 : my);
  if (arms.down == 2) bar.fill(mx - 1, horizontal_double ? my - 1 : my, mx + 1, h - 1);
  if (arms.left == 2) bar.fill(0, my - 1, vertical_double ? mx + 1 : mx, my + 1);
  if (arms.right == 2) bar.fill(vertical_double ? mx - 1 : mx, my - 1, w - 1, my + 1);

  // Outside the cell counts as part of the bar: the lines go on into the next cell.
  auto in_bar = [&](int x, int y) { return !bar.inside(x, y) || bar.get(x, y) != 0; };
  Plane lines(w, h), interior(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!bar.get(x, y)) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge = edge || !in_bar(x + dx, y + dy);
      (edge ? lines : interior).at(x, y) = 1;
    }
  }

  auto single = [&](int x0, int y0, int x1, int y1, bool crossing) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (crossing || !interior.get(x, y)) lines.at(x, y) = 1;
  };
  if (arms.up == 1) single(mx, 0, mx, my, arms.down != 0);
  if (arms.down == 1) single(mx, my, mx, h - 1, arms.up != 0);
  if (arms.left == 1) single(0, my, mx, my, arms.right != 0);
  if (arms.right == 1) single(mx, my, w - 1, my, arms.left != 0);
  mask.covered = std::move(lines.on);
}

// Shades and blocks cover the whole cell, so rows of them form solid bars.
void draw_shade_or_block(uint8_t byte, CellMask& mask) {
  const int w = mask.width, h = mask.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool quarter = (y % 2 == 0 && x % 4 == 0) || (y % 2 == 1 && x % 4 == 2);
      bool on = false;
      switch (byte) {
        case 176:
          on = quarter;
          break;
        case 177:
          on = (x + y) % 2 == 0;
          break;
        case 178:
          on = !quarter;
          break;
        case 219:
          on = true;
          break;
        case 220:
          on = y >= h / 2;
          break;
        case 221:
          on = x < w / 2;
          break;
        case 222:
          on = x >= w / 2;
          break;
        case 223:
          on = y < h / 2;
          break;
        default:
          break;
      }
      mask.covered[static_cast<size_t>(y) * w + x] = on ? 1 : 0;
    }
  }
}

}  // namespace

struct CellFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int sized_for_width = 0;  // the cell size the face is set to
  int sized_for_height = 0;
  int baseline = 0;  // rows from the cell's top to the baseline
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // The largest pixel size whose advance fits the cell's width and whose capitals
  // and descenders fit its height. The baseline sits so that the whole line height
  // is centred when it fits; in a smaller cell the descenders keep their room and
  // what rises above the capitals (accents) is cut first.
  void fit(int cell_width, int cell_height) {
    if (sized_for_width == cell_width && sized_for_height == cell_height) return;
    sized_for_width = cell_width;
    sized_for_height = cell_height;
    const double em = face->units_per_EM;
    const double ascent = face->ascender / em;
    const double descent = -face->descender / em;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double capitals =
        (os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) ? os2->sCapHeight / em : 0.7;
    const FT_UInt zero = FT_Get_Char_Index(face, '0');
    int size = cell_height;
    for (; size > 1; --size) {
      FT_Set_Pixel_Sizes(face, 0, size);
      if (FT_Load_Glyph(face, zero, FT_LOAD_TARGET_MONO) != 0) continue;
      const int advance = static_cast<int>(face->glyph->advance.x >> 6);
      if (advance <= cell_width && size * (capitals + descent) <= cell_height + 0.01) break;
    }
    FT_Set_Pixel_Sizes(face, 0, size);
    const double centred = (cell_height - size * (ascent + descent)) / 2.0 + size * ascent;
    baseline = static_cast<int>(std::floor(std::min(centred, cell_height - size * descent) + 0.5));
  }
};

CellFont::CellFont(const std::string& font_path) : path_(font_path) {
  auto face = std::make_unique<Face>();
  if (path_.empty() || FT_Init_FreeType(&face->library) != 0) return;
  if (FT_New_Face(face->library, path_.c_str(), 0, &face->face) != 0) return;
  if (!FT_IS_SCALABLE(face->face)) return;
  FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
  face_ = std::move(face);
}

CellFont::~CellFont() = default;

bool CellFont::has_font() const { return face_ != nullptr; }

bool is_drawn_character(uint8_t byte) { return byte >= kFirstDrawn && byte <= kLastDrawn; }

const CellMask& CellFont::mask(uint8_t byte, int cell_width, int cell_height) {
  const auto key = std::make_tuple(byte, cell_width, cell_height);
  auto found = cache_.find(key);
  if (found != cache_.end()) return found->second;
  return cache_.emplace(key, make_mask(byte, cell_width, cell_height)).first->second;
}

CellMask CellFont::make_mask(uint8_t byte, int cell_width, int cell_height) {
  CellMask mask{cell_width, cell_height,
                std::vector<uint8_t>(static_cast<size_t>(cell_width) * cell_height, 0)};
  if (byte >= 179 && byte <= 218) {
    draw_box_character(byte, mask);
  } else if (is_drawn_character(byte)) {
    draw_shade_or_block(byte, mask);
  } else if (byte != 0 && byte != ' ' && face_ != nullptr) {
    render_glyph(byte, mask);
  }
  return mask;
}

void CellFont::render_glyph(uint8_t byte, CellMask& mask) {
  FT_Face face = face_->face;
  face_->fit(mask.width, mask.height);
  const FT_UInt index = FT_Get_Char_Index(face, cp437_to_unicode(byte));
  if (index == 0) return;  // the font lacks it: the cell stays blank
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
  const int advance = static_cast<int>(face->glyph->advance.x >> 6);
  const int left = (mask.width - advance) / 2 + face->glyph->bitmap_left;
  const int top = face_->baseline - face->glyph->bitmap_top;
  const int pitch = std::abs(bitmap.pitch);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int y = top + static_cast<int>(row);
    if (y < 0 || y >= mask.height) continue;
    const unsigned char* bits = bitmap.buffer + static_cast<size_t>(row) * pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int x = left + static_cast<int>(column);
      if (x < 0 || x >= mask.width) continue;
      if (bits[column / 8] & (0x80 >> (column % 8))) {
        mask.covered[static_cast<size_t>(y) * mask.width + x] = 1;
      }
    }
  }
}

}  // namespace dialwise
