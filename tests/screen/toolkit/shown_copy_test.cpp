// Changed rectangles narrowed to the pixels that differ from what the window shows.
#include "screen/toolkit/shown_copy.h"

#include <gtest/gtest.h>

#include <vector>

namespace dialwise {
namespace {

PictureChanges rects(std::vector<PixelRect> list) {
  PictureChanges changes;
  changes.rects = std::move(list);
  return changes;
}

TEST(ShownCopy, NarrowsEachRectangleToWhatDiffersAndDropsWhatDoesNot) {
  Surface surface(100, 50);
  ShownCopy copy;
  PictureChanges first;
  first.everything = true;
  EXPECT_TRUE(copy.narrow(surface, first).everything);

  // A whole box redrawn where only a few pixels changed (one digit of a reading).
  for (int y = 20; y < 24; ++y) surface.at(31, y) = 2;
  surface.at(35, 22) = 2;
  PictureChanges narrowed = copy.narrow(surface, rects({{10, 10, 60, 30}, {80, 0, 10, 10}}));
  EXPECT_FALSE(narrowed.everything);
  EXPECT_EQ(narrowed.rects, (std::vector<PixelRect>{{31, 20, 5, 4}}));

  // The same drawn again: nothing to send.
  EXPECT_FALSE(copy.narrow(surface, rects({{10, 10, 60, 30}})).any());
  // Back to black: the same pixels, the other way.
  for (int y = 20; y < 24; ++y) surface.at(31, y) = 0;
  surface.at(35, 22) = 0;
  EXPECT_EQ(copy.narrow(surface, rects({{0, 0, 100, 50}})).rects,
            (std::vector<PixelRect>{{31, 20, 5, 4}}));

  // A surface of another size is taken whole.
  Surface other(60, 50);
  EXPECT_TRUE(copy.narrow(other, rects({{0, 0, 5, 5}})).everything);
}

}  // namespace
}  // namespace dialwise
