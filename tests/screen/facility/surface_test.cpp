// A surface keeps what changed: a clear in the colour of the last fill touches only
// what was drawn since, and the changes add up to the surface as it is.
#include "screen/facility/surface.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dialwise {
namespace {

void paint(Surface& surface, const PixelRect& rect, uint8_t colour) {
  for (int y = rect.y; y < rect.bottom(); ++y)
    for (int x = rect.x; x < rect.right(); ++x) surface.at(x, y) = colour;
  surface.drawn(rect);
}

TEST(Surface, ANewSurfaceIsNewEverywhereThenOnlyWhatWasDrawn) {
  Surface surface(100, 50);
  EXPECT_TRUE(surface.take_changes().everything);
  EXPECT_FALSE(surface.has_changes());
  paint(surface, {10, 10, 5, 5}, 2);
  paint(surface, {200, 0, 5, 5}, 2);  // off the surface: nothing
  const PictureChanges changes = surface.take_changes();
  EXPECT_FALSE(changes.everything);
  EXPECT_EQ(changes.rects, (std::vector<PixelRect>{{10, 10, 5, 5}}));
}

TEST(Surface, ClearInTheSameColourTouchesOnlyWhatWasDrawnSinceTheLastFill) {
  Surface surface(100, 50);
  surface.take_changes();
  paint(surface, {10, 10, 5, 5}, 2);
  paint(surface, {60, 20, 10, 3}, 14);
  surface.take_changes();
  surface.clear();
  EXPECT_TRUE(std::all_of(surface.pixels.begin(), surface.pixels.end(), [](uint8_t p) { return p == 0; }));
  const PictureChanges changes = surface.take_changes();
  EXPECT_FALSE(changes.everything);
  EXPECT_EQ(changes.rects, (std::vector<PixelRect>{{10, 10, 5, 5}, {60, 20, 10, 3}}));
  surface.clear();  // nothing drawn since: nothing changes
  EXPECT_FALSE(surface.has_changes());

  surface.background = 4;  // another colour fills everything
  surface.clear();
  EXPECT_TRUE(surface.take_changes().everything);
  EXPECT_EQ(surface.at(99, 49), 4);
}

}  // namespace
}  // namespace dialwise
