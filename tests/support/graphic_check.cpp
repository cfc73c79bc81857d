// The graphic-mode picture check.
#include "tests/support/graphic_check.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace dialwise::testing {

const Reading kVolts{"+1.2345E+0 VDC", "| +1.2345V", " 1.2345", "V", "DC", "", "", ""};
const Reading kMilliamps{"-12.345E-3 ADC", "| -12.345mA", "-12.345", "mA", "DC", "", "", ""};
const Reading kMains{"+230.12E+0 VAC, +50.002E+0 FREQ",
                     "| +230.12V / +50.002Hz",
                     " 230.12",
                     "V",
                     "AC",
                     " 50.002",
                     "Hz",
                     ""};

// ---- What the digit font should put on the screen ----

DigitFont::DigitFont(const std::string& path) {
  if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  if (library_ != nullptr && FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
}

DigitFont::~DigitFont() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

InkColumns DigitFont::right_aligned(const std::string& text, int size, int right_edge) {
  struct Glyph {
    int advance, left, width;
    FT_UInt index;
    int ink_from, ink_to;  // covered columns of the image, ink_to exclusive; none: equal
  };
  FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
  std::vector<Glyph> glyphs;
  for (unsigned char c : text) {
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    const FT_GlyphSlot slot = face_->glyph;
    Glyph glyph{static_cast<int>((slot->advance.x + 32) >> 6),
                slot->bitmap_left,
                static_cast<int>(slot->bitmap.width),
                index,
                0,
                0};
    // A blank glyph (the space) may still come as an empty image of one pixel.
    const FT_Bitmap& image = slot->bitmap;
    for (unsigned row = 0; row < image.rows; ++row) {
      const unsigned char* line = image.buffer + static_cast<long>(row) * image.pitch;
      for (int column = 0; column < glyph.width; ++column) {
        if (((line[column >> 3] >> (7 - (column & 7))) & 1) == 0) continue;
        if (glyph.ink_from == glyph.ink_to) glyph.ink_from = glyph.ink_to = column;
        glyph.ink_from = std::min(glyph.ink_from, column);
        glyph.ink_to = std::max(glyph.ink_to, column + 1);
      }
    }
    glyphs.push_back(glyph);
  }
  // Pen positions from the box's left edge, and the box's width: the last glyph
  // counts with whatever reaches furthest, its advance or its image.
  std::vector<int> pens;
  int pen = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (i > 0 && FT_HAS_KERNING(face_)) {
      FT_Vector delta{0, 0};
      FT_Get_Kerning(face_, glyphs[i - 1].index, glyphs[i].index, FT_KERNING_DEFAULT, &delta);
      pen += static_cast<int>((delta.x + 32) >> 6);
    }
    pens.push_back(pen);
    if (i + 1 < glyphs.size()) pen += glyphs[i].advance;
  }
  const Glyph& last = glyphs.back();
  int last_extent = std::max({last.advance, last.width, last.width + last.left});
  if (last.left < 0) last_extent -= last.left;
  const int width = pens.back() + last_extent;

  InkColumns ink;
  ink.box_left = right_edge - width;
  ink.left = right_edge;
  ink.right = ink.box_left;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i].ink_from == glyphs[i].ink_to) continue;
    const int image_left = ink.box_left + pens[i] + glyphs[i].left;
    ink.left = std::min(ink.left, std::max(image_left + glyphs[i].ink_from, ink.box_left));
    ink.right = std::max(ink.right, std::min(image_left + glyphs[i].ink_to, right_edge));
  }
  return ink;
}

// ---- What the window shows ----

namespace {
bool is_green(Rgb c) { return c.g >= 128 && c.r < 64 && c.b < 64; }
}  // namespace

GreenArea green_in(const Capture& shot, int x0, int x1, int y0, int y1) {
  GreenArea area;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, shot.width);
  y1 = std::min(y1, shot.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!is_green(shot.at(x, y))) continue;
      if (!area.any) area = {true, x, x, y, y};
      area.left = std::min(area.left, x);
      area.right = std::max(area.right, x);
      area.top = std::min(area.top, y);
      area.bottom = std::max(area.bottom, y);
    }
  }
  return area;
}

Layout layout_of(int width, int height) {
  Layout layout;
  layout.kind = layout_for(aspect_ratio(width, height));
  layout.sizes = font_sizes(layout.kind, width, height);
  // A font's measured height is its size.
  const FontHeights heights{layout.sizes.val1, layout.sizes.unit1, layout.sizes.val2,
                            layout.sizes.unit2};
  layout.at = text_positions(layout.kind, width, height, heights);
  return layout;
}

// Everything that is wrong with the picture for this reading; empty when it is right.
std::vector<std::string> check_picture(const Capture& shot, const Reading& reading,
                                       DigitFont& font) {
  std::vector<std::string> wrong;
  auto expect = [&](bool holds, const std::string& what) {
    if (!holds) wrong.push_back(what);
  };
  const int w = shot.width;
  const int h = shot.height;
  // The surface has the window's size, so the window shows its pixels unblended:
  // green on black and nothing else.
  int other_colours = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = shot.at(x, y);
      if (!(c == kPalette16[0] || c == kPalette16[2])) ++other_colours;
    }
  }
  expect(other_colours == 0, std::to_string(other_colours) + " pixels neither black nor green");
  const Layout layout = layout_of(w, h);
  const TextPositions& at = layout.at;
  const bool one_line = layout.kind != LayoutKind::stacked;

  struct Display {
    const char* name;
    const std::string& value;
    const std::string& unit;
    const std::string& mode;
    int value_size, value_x, value_y, unit_size, unit_x, unit_y;
  };
  const Display displays[] = {
      {"primary", reading.value1, reading.unit1, reading.mode1, layout.sizes.val1, at.VAL1X,
       at.VAL1Y, layout.sizes.unit1, at.UNIT1X, at.UNIT1Y},
      {"secondary", reading.value2, reading.unit2, reading.mode2, layout.sizes.val2, at.VAL2X,
       at.VAL2Y, layout.sizes.unit2, at.UNIT2X, at.UNIT2Y},
  };
  std::optional<GreenArea> primary_digits;
  for (const Display& d : displays) {
    const std::string name = d.name;
    if (d.value.empty()) {
      // Nothing at all where the value and its unit would go (in the one-line
      // layouts the primary reading shares the rows, so only the unit's place).
      const int from = one_line ? d.unit_x : 0;
      expect(!green_in(shot, from, w, d.value_y, d.value_y + d.value_size).any,
             name + ": drawn although the reading has no " + name + " display");
      continue;
    }
    const InkColumns ink = font.right_aligned(d.value, d.value_size, d.value_x);
    expect(ink.box_left >= 0,
           name + " value's box starts left of the window at " + std::to_string(ink.box_left));
    // The value's rows, from its own left neighbour (the window's edge, or the
    // primary reading's unit column) to its unit. In the one-line layouts the
    // secondary value is looked for in every row: it must turn up beside the primary.
    const bool beside = &d == &displays[1] && one_line;
    const int from = beside ? ink.left - w / 50 : 0;
    const GreenArea digits =
        beside ? green_in(shot, from, d.unit_x, 0, h)
               : green_in(shot, from, d.unit_x, d.value_y, d.value_y + d.value_size);
    expect(digits.any, name + " value: no green digits");
    if (!digits.any) continue;
    const std::string seen = " (seen " + std::to_string(digits.left) + ".." +
                             std::to_string(digits.right) + ", expected " +
                             std::to_string(ink.left) + ".." + std::to_string(ink.right - 1) + ")";
    expect(std::abs(digits.right - (ink.right - 1)) <= 2,
           name + " value does not end at its right edge " + std::to_string(d.value_x) + seen);
    expect(std::abs(digits.left - ink.left) <= 2,
           name + " value does not start where its width says" + seen);
    if (&d == &displays[0]) primary_digits = digits;

    // The unit right of the value's edge, starting at its own X, and the mode one
    // line lower.
    const int unit_columns = d.unit_x + 2 * d.unit_size;  // short of the secondary value
    const GreenArea unit =
        green_in(shot, d.value_x, unit_columns, d.unit_y, d.unit_y + d.unit_size);
    expect(unit.any, name + " unit: nothing drawn at " + std::to_string(d.unit_x) + "," +
                         std::to_string(d.unit_y));
    expect(!unit.any || (unit.left >= d.unit_x && unit.left <= d.unit_x + d.unit_size / 2),
           name + " unit does not start at " + std::to_string(d.unit_x) + " (seen " +
               std::to_string(unit.left) + ")");
    const GreenArea mode =
        green_in(shot, d.value_x, unit_columns, d.unit_y + d.unit_size, d.unit_y + 2 * d.unit_size);
    expect(mode.any == !d.mode.empty(), name + " mode: " + (d.mode.empty() ? "drawn" : "missing"));

    if (&d == &displays[1] && primary_digits) {
      // Stacked: the secondary reading stands wholly above the primary one. One line:
      // both share the rows, the secondary one right of the primary one.
      if (one_line) {
        expect(digits.top < primary_digits->bottom && digits.bottom > primary_digits->top &&
                   digits.left > primary_digits->right,
               "the two readings are not on one line");
      } else {
        expect(digits.bottom < primary_digits->top,
               "the secondary reading is not above the primary one");
      }
    }
  }
  return wrong;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace dialwise::testing
