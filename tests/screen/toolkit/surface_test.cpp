// A surface keeps what changed: a clear in the colour of the last fill touches only
// what was drawn since, and the changes add up to the surface as it is.
#include "screen/toolkit/surface.h"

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
  EXPECT_TRUE(
      std::all_of(surface.pixels.begin(), surface.pixels.end(), [](uint8_t p) { return p == 0; }));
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

// Clearing part of the surface leaves what was drawn elsewhere, and a later clear
// still finds everything that is not background.
TEST(Surface, ClearingAnAreaTouchesOnlyWhatWasDrawnInItAndKeepsTheRest) {
  Surface surface(100, 50);
  surface.take_changes();
  paint(surface, {10, 5, 5, 5}, 2);     // above the line at row 30
  paint(surface, {0, 20, 100, 20}, 8);  // across it
  paint(surface, {40, 45, 3, 3}, 10);   // below it
  surface.take_changes();
  surface.clear_area({0, 0, 100, 30});
  EXPECT_EQ(surface.at(12, 7), 0);
  EXPECT_EQ(surface.at(50, 25), 0);
  EXPECT_EQ(surface.at(50, 30), 8);
  EXPECT_EQ(surface.at(41, 46), 10);
  const PictureChanges changes = surface.take_changes();
  EXPECT_FALSE(changes.everything);
  EXPECT_EQ(changes.rects, (std::vector<PixelRect>{{10, 5, 5, 5}, {0, 20, 100, 10}}));
  surface.clear_area({0, 0, 100, 30});  // nothing drawn there since: nothing changes
  EXPECT_FALSE(surface.has_changes());
  surface.clear_area({-50, 10, 500, 0});  // empty: nothing
  EXPECT_FALSE(surface.has_changes());

  surface.clear();  // what the area left is still known
  EXPECT_TRUE(
      std::all_of(surface.pixels.begin(), surface.pixels.end(), [](uint8_t p) { return p == 0; }));
  EXPECT_FALSE(surface.take_changes().everything);

  paint(surface, {20, 20, 10, 10}, 3);
  surface.background = 4;  // another colour: all of the area, clipped to the surface
  surface.take_changes();
  surface.clear_area({-10, 40, 200, 20});
  EXPECT_EQ(surface.take_changes().rects, (std::vector<PixelRect>{{0, 40, 100, 10}}));
  EXPECT_EQ(surface.at(0, 49), 4);
  EXPECT_EQ(surface.at(25, 25), 3);
}

}  // namespace
}  // namespace dialwise
