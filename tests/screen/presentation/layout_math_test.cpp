// The layout arithmetic on the surfaces where rounding and the layout thresholds bite.
#include "screen/presentation/layout_math.h"

#include <gtest/gtest.h>

#include "base/rounding.h"

namespace dialwise {
namespace {

struct LayoutCase {
  int width;
  int height;
  int16_t ratio;
  LayoutKind kind;
  FontSizes sizes;
  TextPositions positions;
};

// A loaded font's height is its size, so the sizes stand in for the measured heights.
FontHeights heights_of(const FontSizes& s) { return {s.val1, s.unit1, s.val2, s.unit2}; }

class LayoutMathTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutMathTest, RatioKindSizesAndPositions) {
  const LayoutCase& c = GetParam();
  const int16_t ratio = aspect_ratio(c.width, c.height);
  EXPECT_EQ(ratio, c.ratio);
  const LayoutKind kind = layout_for(ratio);
  EXPECT_EQ(kind, c.kind);
  const FontSizes sizes = font_sizes(kind, c.width, c.height);
  EXPECT_EQ(sizes, c.sizes);
  const TextPositions p = text_positions(kind, c.width, c.height, heights_of(sizes));
  EXPECT_EQ(p.VAL1X, c.positions.VAL1X);
  EXPECT_EQ(p.VAL1Y, c.positions.VAL1Y);
  EXPECT_EQ(p.UNIT1X, c.positions.UNIT1X);
  EXPECT_EQ(p.UNIT1Y, c.positions.UNIT1Y);
  EXPECT_EQ(p.VAL2X, c.positions.VAL2X);
  EXPECT_EQ(p.VAL2Y, c.positions.VAL2Y);
  EXPECT_EQ(p.UNIT2X, c.positions.UNIT2X);
  EXPECT_EQ(p.UNIT2Y, c.positions.UNIT2Y);
}

// Positions worked out by hand from the layout rules, step by step.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, LayoutMathTest,
    ::testing::Values(
        // T = 208 / 3 = 69.33 -> 69; VAL1Y = 531 - 220.4; UNIT2Y = 85 + 12.32.
        LayoutCase{800,
                   600,
                   1,
                   LayoutKind::stacked,
                   {232, 72, 160, 44},
                   {560, 311, 576, 327, 640, 85, 712, 97}},
        // 2.5 rounds to 2. T = -90 / 3 = -30; VAL1Y = 430 - 275.5 = 154.5 -> 154;
        // UNIT1Y = 154 + 19.8; VAL2Y = -30 + 20; UNIT2Y = -10 + 15.4.
        LayoutCase{1000,
                   400,
                   2,
                   LayoutKind::stacked,
                   {290, 90, 200, 55},
                   {700, 154, 720, 174, 800, -10, 890, 5}},
        // 2.5025 rounds to 3. VAL1X 440.44; VAL1Y 0.5 * (400 - 156.6) = 121.7.
        LayoutCase{1001,
                   400,
                   3,
                   LayoutKind::side_by_side,
                   {180, 36, 120, 24},
                   {440, 122, 460, 144, 901, 122, 951, 136}},
        // 7.5 rounds to 8. VAL1Y 0.5 * (200 - 234.9) = -17.45; UNIT2X 1350 + 67.5 -> 1418;
        // UNIT2Y -17 + 21.6.
        LayoutCase{1500,
                   200,
                   8,
                   LayoutKind::banner,
                   {270, 54, 180, 36},
                   {660, -17, 690, 15, 1350, -17, 1418, 5}},
        // 300 / 22 = 13.6 -> 14. VAL1Y 0.5 * (22 - 26.1) = -2.05; UNIT1Y -2 + 3.6 = 1.6.
        LayoutCase{
            300, 22, 14, LayoutKind::banner, {30, 6, 20, 4}, {132, -2, 138, 2, 270, -2, 284, 0}},
        // 0.7 * 165 is 115.4999... in double, 115.5 in single precision: VAL1X 116.
        // T = 319 / 3 -> 106; VAL1Y 294 - 45.6; UNIT2X 132 + 14.85.
        LayoutCase{165,
                   400,
                   0,
                   LayoutKind::stacked,
                   {48, 15, 33, 9},
                   {116, 248, 119, 251, 132, 109, 147, 112}},
        // 7.45 rounds to 7: still side by side. UNIT2X 1341 + 74.5 -> 1416.
        LayoutCase{1490,
                   200,
                   7,
                   LayoutKind::side_by_side,
                   {268, 54, 179, 36},
                   {656, -17, 686, 15, 1341, -17, 1416, 5}}));

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    double out;
  };
  for (const Case& c :
       {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2}, Case{-17.45, -17},
        Case{154.5, 154}, Case{1417.5, 1418}, Case{2.49, 2}, Case{2.51, 3}}) {
    EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
  }
}

TEST(HeightMeasurements, EachPositionStepMeasuresItsFonts) {
  using enum LayoutFont;
  EXPECT_EQ(height_measurements(LayoutKind::stacked),
            (std::vector<LayoutFont>{val1, val2, val1, unit1, val2, unit2}));
  EXPECT_EQ(height_measurements(LayoutKind::side_by_side),
            (std::vector<LayoutFont>{val1, unit1, unit2}));
  EXPECT_EQ(height_measurements(LayoutKind::banner), height_measurements(LayoutKind::side_by_side));
}

TEST(FontSizes, NarrowStackedSurfaceGivesAZeroUnitFont) {
  // 9 * 0.055 = 0.495: the font that can't be loaded (size below 1).
  EXPECT_EQ(font_sizes(LayoutKind::stacked, 9, 22).unit2, 0);
  EXPECT_EQ(font_sizes(LayoutKind::stacked, 10, 22).unit2, 1);
}

}  // namespace
}  // namespace dialwise
