// The arithmetic of the smooth filter: where each scaled pixel samples, the blend,
// and what part of the window a changed rectangle reaches.
#include "screen/x11/smooth_scaling.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

TEST(SmoothScaling, TwiceAsLargeSamplesBetweenNeighboursAndHoldsTheEdges) {
  const AxisSamples s = axis_samples(4, 8);
  ASSERT_EQ(s.first.size(), 8u);
  // Pixel 0 sits on the edge (held), pixel 1 a quarter of the way from 0 to 1 ...
  EXPECT_EQ(s.first[0], 0);
  EXPECT_EQ(s.weight[0], 0);
  EXPECT_EQ(s.first[1], 0);
  EXPECT_EQ(s.second[1], 1);
  EXPECT_EQ(s.weight[1], 64);  // 256ths
  EXPECT_EQ(s.first[2], 0);
  EXPECT_EQ(s.weight[2], 192);
  // ... and the last one on the far edge.
  EXPECT_EQ(s.first[7], 3);
  EXPECT_EQ(s.second[7], 3);
}

TEST(SmoothScaling, TheSameSizeSamplesEachPixelItself) {
  const AxisSamples s = axis_samples(5, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.first[static_cast<size_t>(i)], i);
    EXPECT_EQ(s.weight[static_cast<size_t>(i)], 0);
  }
  EXPECT_TRUE(axis_samples(0, 5).first.empty());
}

TEST(SmoothScaling, BlendsByTheWeights) {
  const Rgb black{0, 0, 0}, green{0, 170, 0}, white{255, 255, 255};
  EXPECT_EQ(blend_bilinear(green, green, green, green, 100, 200), green);
  EXPECT_EQ(blend_bilinear(black, white, black, white, 0, 0), black);
  EXPECT_EQ(blend_bilinear(black, white, black, white, 256, 0), white);
  EXPECT_EQ(blend_bilinear(black, white, black, white, 128, 77), (Rgb{128, 128, 128}));
  EXPECT_EQ(blend_bilinear(black, black, white, white, 0, 256), white);
  EXPECT_EQ(blend_bilinear(black, white, black, white, 64, 0), (Rgb{64, 64, 64}));
}

TEST(SmoothScaling, ARowBlendsTheRowsAboveAndBelow) {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  const Rgb top[] = {black, white};
  const Rgb bottom[] = {white, white};
  const AxisSamples across = axis_samples(2, 4);  // held edge, 1/4, 3/4, held edge
  Rgb out[4];
  blend_row(top, bottom, across, 128, 0, 4, out);
  EXPECT_EQ(out[0], (Rgb{128, 128, 128}));
  EXPECT_EQ(out[1], (Rgb{159, 159, 159}));  // 63.75 above, 255 below
  EXPECT_EQ(out[2], (Rgb{223, 223, 223}));
  EXPECT_EQ(out[3], white);
}

TEST(SmoothScaling, AChangedRectangleReachesItsScaledPlaceAndANeighbourPixel) {
  // 456 x 192 shown at 912 x 384: a row of cells and its neighbours' halves.
  EXPECT_EQ(scaled_reach({0, 16, 456, 16}, 456, 192, 912, 384), (PixelRect{0, 30, 912, 36}));
  EXPECT_EQ(scaled_reach({450, 180, 6, 12}, 456, 192, 912, 384), (PixelRect{898, 358, 14, 26}));
  EXPECT_TRUE(scaled_reach({}, 456, 192, 912, 384).empty());
}

}  // namespace
}  // namespace dialwise
