// The arithmetic of the graphic layout: from the surface size, the aspect ratio, the
// kind of layout, the four font sizes and, once the fonts are measured, the eight
// text positions. Pure functions: no window, no fonts, no clock.
#pragma once

#include <cstdint>
#include <vector>

namespace dialwise {

enum class LayoutKind {
  stacked,       // secondary reading above the primary one
  side_by_side,  // both on one line, fonts scaled by the width
  banner,        // both on one line, fonts scaled by the height
};

// The fonts of a layout, in the order they are loaded.
enum class LayoutFont { val1, unit1, val2, unit2 };

struct FontSizes {
  int val1 = 0;   // digit font
  int unit1 = 0;  // monospace font
  int val2 = 0;   // digit font
  int unit2 = 0;  // monospace font
  bool operator==(const FontSizes&) const = default;
};

// Measured font heights, hV1, hU1, hV2, hU2.
struct FontHeights {
  int val1 = 0;
  int unit1 = 0;
  int val2 = 0;
  int unit2 = 0;
};

struct TextPositions {
  int16_t VAL1X = 0;
  int16_t VAL1Y = 0;
  int16_t UNIT1X = 0;
  int16_t UNIT1Y = 0;
  int16_t VAL2X = 0;
  int16_t VAL2Y = 0;
  int16_t UNIT2X = 0;
  int16_t UNIT2Y = 0;
  bool operator==(const TextPositions&) const = default;
};

// R: width / height narrowed to single precision, rounded, as a 16-bit integer.
int16_t aspect_ratio(int width, int height);

// Stacked for R up to 2, side by side for 3 to 7, banner from 8.
LayoutKind layout_for(int16_t ratio);

// Each size rounded straight from the double-precision product.
FontSizes font_sizes(LayoutKind kind, int width, int height);

// The font heights the position steps measure, one entry per measurement, in the
// order the steps make them. A font that failed to load reports an error at each
// measurement, so the count matters, not only which fonts.
const std::vector<LayoutFont>& height_measurements(LayoutKind kind);

// The positions in step order, each from the stored (rounded) values before it.
TextPositions text_positions(LayoutKind kind, int width, int height, const FontHeights& h);

}  // namespace dialwise
