// Whether a screenshot of graphic mode shows a reading where the layout puts it: the
// digits right-aligned at their edge (compared with the digit font's own monochrome
// glyphs), the units and modes beside them, green on black and nothing else. Shared
// by the end-to-end tests of the Linux and the Windows program.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "screen/presentation/layout_math.h"
#include "tests/support/picture_file.h"

namespace dialwise::testing {

// Lines as the meter sends them, and what the program makes of them.
struct Reading {
  std::string line;
  std::string title_part;            // the reading as the title shows it
  std::string value1, unit1, mode1;  // display forms: a plus sign shows as a space
  std::string value2, unit2, mode2;
};

extern const Reading kVolts;      // +1.2345E+0 VDC
extern const Reading kMilliamps;  // -12.345E-3 ADC
extern const Reading kMains;      // +230.12E+0 VAC, +50.002E+0 FREQ

// The columns a right-aligned text covers with ink, by FreeType's monochrome glyphs
// (hinted for monochrome output, whole-pixel advances, pair kerning), clipped to its
// box. right is exclusive.
struct InkColumns {
  int box_left = 0;
  int left = 0;
  int right = 0;
};

// The digit font as the program renders it.
class DigitFont {
 public:
  explicit DigitFont(const std::string& path);
  ~DigitFont();
  DigitFont(const DigitFont&) = delete;
  DigitFont& operator=(const DigitFont&) = delete;
  bool ok() const { return face_ != nullptr; }
  InkColumns right_aligned(const std::string& text, int size, int right_edge);

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The green pixels of a rectangle (clipped to the picture): the outermost columns
// and rows, inclusive.
struct GreenArea {
  bool any = false;
  int left = 0, right = 0, top = 0, bottom = 0;
};
GreenArea green_in(const Capture& shot, int x0, int x1, int y0, int y1);

// Where the program's layout puts things on a surface of this size.
struct Layout {
  LayoutKind kind;
  FontSizes sizes;
  TextPositions at;
};
Layout layout_of(int width, int height);

// Everything that is wrong with the picture for this reading; empty when it is right.
std::vector<std::string> check_picture(const Capture& shot, const Reading& reading,
                                       DigitFont& font);

// The lines, each ended by a line feed (for a failure message).
std::string joined(const std::vector<std::string>& lines);

}  // namespace dialwise::testing
