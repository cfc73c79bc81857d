// Rectangles and the short list that collects what changed.
#include "screen/toolkit/picture_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace dialwise {
namespace {

TEST(PixelRect, IntersectionAndBoundingBox) {
  // Covers columns 10 to 29 and rows 10 to 19, as the right and bottom edges are exclusive. A
  // rectangle starting at x 30 therefore only touches it.
  const PixelRect a{10, 10, 20, 10};
  EXPECT_EQ(intersection(a, {0, 0, 15, 15}), (PixelRect{10, 10, 5, 5}));
  EXPECT_TRUE(intersection(a, {30, 10, 5, 5}).empty()) << "touching is not overlapping";
  EXPECT_EQ(bounding_box(a, {0, 0, 5, 5}), (PixelRect{0, 0, 30, 20}));
  // An empty rectangle adds nothing. Treated as a point at the origin, it would stretch the result
  // to {0, 0, 30, 20}.
  EXPECT_EQ(bounding_box(a, {}), a);
  EXPECT_TRUE(a.contains({12, 12, 3, 3}));
  EXPECT_FALSE(a.contains({12, 12, 30, 3}));
}

TEST(RectList, JoinsWhatCostsNothingAndKeepsApartWhatIsFarApart) {
  struct Case {
    const char* name;
    std::vector<PixelRect> added;
    std::vector<PixelRect> kept;
  };
  // Two rectangles merge when their bounding box covers no extra pixels. The two rows fill 456 x
  // 32 exactly, but the corner overlap covers 175 pixels and its box would take 225. In the chain,
  // the third piece closes the gap, so the merged result has to be tried against the rest again.
  const Case cases[] = {
      {"the same twice", {{0, 0, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {"inside another", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
      {"holding another", {{2, 2, 3, 3}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {"rows side by side", {{0, 0, 456, 16}, {0, 16, 456, 16}}, {{0, 0, 456, 32}}},
      {"far apart", {{0, 0, 10, 10}, {100, 100, 10, 10}}, {{0, 0, 10, 10}, {100, 100, 10, 10}}},
      {"a corner overlap", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 10, 10}, {5, 5, 10, 10}}},
      {"empty ones", {{0, 0, 0, 10}, {3, 3, 5, -1}}, {}},
      {"a chain joined", {{0, 0, 10, 10}, {20, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 30, 10}}},
  };
  for (const Case& c : cases) {
    RectList list;
    for (const PixelRect& rect : c.added) list.add(rect);
    EXPECT_EQ(list.rects(), c.kept) << c.name;
  }
}

TEST(RectList, StaysShortAndStillCoversEverything) {
  RectList list;
  std::vector<PixelRect> added;
  for (int i = 0; i < 40; ++i) {
    // The remainders scatter 40 small rectangles over the area, far more than the list may keep,
    // which forces it to merge some at a cost.
    added.push_back({(i * 37) % 500, (i * 53) % 300, 7 + i % 5, 9});
    list.add(added.back());
  }
  EXPECT_LE(list.rects().size(), RectList::kMostRects);
  for (const PixelRect& rect : added) {
    bool covered = false;
    // Each added rectangle must lie inside a single kept one, which is stricter than being covered
    // by several together.
    for (const PixelRect& kept : list.rects()) covered = covered || kept.contains(rect);
    EXPECT_TRUE(covered) << rect.x << "," << rect.y;
  }
}

}  // namespace
}  // namespace dialwise
