// The graphic layout's arithmetic. Every position is worked out in double precision
// from the already-rounded values it refers to, narrowed to single precision, then
// rounded halves-to-even. The narrowing matters: 0.7 * 165 is a hair below 115.5 in
// double but exactly 115.5 in single precision, which rounds to 116.
#include "screen/presentation/layout_math.h"

#include <cmath>

#include "base/rounding.h"

namespace dialwise {
namespace {

// A position: double -> float -> nearest (halves to even) -> 16 bits.
int16_t position(double exact) {
  const float narrowed = static_cast<float>(exact);
  return static_cast<int16_t>(static_cast<long>(round_half_even(narrowed)));
}

int font_size(double exact) { return static_cast<int>(round_half_even(exact)); }

struct SizeFactors {
  LayoutKind kind;
  bool by_height;  // banner: scaled by the height, the others by the width
  double val1, unit1, val2, unit2;
};

constexpr SizeFactors kSizeFactors[] = {
    {LayoutKind::stacked, false, 0.29, 0.09, 0.2, 0.055},
    {LayoutKind::side_by_side, false, 0.18, 0.036, 0.12, 0.024},
    {LayoutKind::banner, true, 1.35, 0.27, 0.9, 0.18},
};

TextPositions stacked_positions(int w, int h, const FontHeights& f) {
  TextPositions p;
  // The margin: the subtraction in integers, the division in single precision.
  const int16_t t = position(static_cast<float>(h - f.val1 - f.val2) / 3.0f);
  p.VAL1X = position(0.7 * w);
  p.VAL1Y = position((h - t) - 0.95 * f.val1);
  p.UNIT1X = position(p.VAL1X + 0.02 * w);
  p.UNIT1Y = position(p.VAL1Y + 0.22 * f.unit1);
  p.VAL2X = position(0.8 * w);
  p.VAL2Y = position(t + 0.1 * f.val2);
  p.UNIT2X = position(p.VAL2X + 0.09 * w);
  p.UNIT2Y = position(p.VAL2Y + 0.28 * f.unit2);
  return p;
}

TextPositions one_line_positions(int w, int h, const FontHeights& f, double unit2_gap) {
  TextPositions p;
  p.VAL1X = position(0.44 * w);
  p.VAL1Y = position(0.5 * (h - 0.87 * f.val1));
  p.UNIT1X = position(p.VAL1X + 0.02 * w);
  p.UNIT1Y = position(p.VAL1Y + 0.6 * f.unit1);
  p.VAL2X = position(0.9 * w);
  p.VAL2Y = p.VAL1Y;
  p.UNIT2X = position(p.VAL2X + unit2_gap * w);
  p.UNIT2Y = position(p.VAL2Y + 0.6 * f.unit2);
  return p;
}

}  // namespace

int16_t aspect_ratio(int width, int height) {
  return position(static_cast<double>(width) / height);
}

LayoutKind layout_for(int16_t ratio) {
  if (ratio < 2.4) return LayoutKind::stacked;
  if (ratio < 7.7) return LayoutKind::side_by_side;
  return LayoutKind::banner;
}

FontSizes font_sizes(LayoutKind kind, int width, int height) {
  for (const auto& f : kSizeFactors) {
    if (f.kind != kind) continue;
    const double base = f.by_height ? height : width;
    return {font_size(base * f.val1), font_size(base * f.unit1), font_size(base * f.val2),
            font_size(base * f.unit2)};
  }
  return {};
}

const std::vector<LayoutFont>& height_measurements(LayoutKind kind) {
  using enum LayoutFont;
  // Stacked: the margin (hV1, hV2), VAL1Y, UNIT1Y, VAL2Y, UNIT2Y.
  static const std::vector<LayoutFont> stacked{val1, val2, val1, unit1, val2, unit2};
  // One line: VAL1Y, UNIT1Y, UNIT2Y (VAL2Y copies VAL1Y).
  static const std::vector<LayoutFont> one_line{val1, unit1, unit2};
  return kind == LayoutKind::stacked ? stacked : one_line;
}

TextPositions text_positions(LayoutKind kind, int width, int height, const FontHeights& h) {
  switch (kind) {
    case LayoutKind::stacked:
      return stacked_positions(width, height, h);
    case LayoutKind::side_by_side:
      return one_line_positions(width, height, h, 0.05);
    case LayoutKind::banner:
      return one_line_positions(width, height, h, 0.045);
  }
  return {};
}

}  // namespace dialwise
