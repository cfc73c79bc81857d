// What changed in a text grid: the rule that applying the scroll to what the window
// showed and then redrawing the marked cells gives the grid, in every order of
// prints and scrolls, checked against the grid itself.
#include "screen/toolkit/grid_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/toolkit/text_grid.h"

namespace dialwise {
namespace {

// The window's rows as text: the scroll applied, then the marked cells copied.
std::vector<std::string> follow(std::vector<std::string> shown, const GridChanges& changes,
                                const TextGrid& grid) {
  // When everything changed, neither the scroll nor the spans are consulted and the whole grid is
  // copied.
  if (changes.all()) {
    for (int row = 1; row <= grid.rows(); ++row) shown[row - 1] = grid.row_text(row);
    return shown;
  }
  // The scroll comes before the marked cells because the marks give positions after it. Copying
  // first would move the fresh cells up a second time.
  if (auto scroll = changes.scroll()) {
    for (int i = 0; i < scroll->lines; ++i) {
      // Rows count from 1 and the vector from 0, so shown[row] is the row below. Each pass moves
      // the region up by one line and leaves the old text in its last row, which is right only if
      // the changes mark that row for redrawing.
      for (int row = scroll->first_row; row < scroll->last_row; ++row) shown[row - 1] = shown[row];
    }
  }
  for (int row = 1; row <= grid.rows(); ++row) {
    // Columns are inclusive and count from 1. A span whose first lies past its last copies
    // nothing.
    const GridChanges::Span span = changes.row(row);
    for (int column = span.first; column <= span.last; ++column) {
      shown[row - 1][column - 1] = grid.row_text(row)[column - 1];
    }
  }
  return shown;
}

std::vector<std::string> rows_of(const TextGrid& grid) {
  std::vector<std::string> rows;
  for (int row = 1; row <= grid.rows(); ++row) rows.push_back(grid.row_text(row));
  return rows;
}

TEST(GridChanges, TheWindowFollowsTheGridThroughPrintsAndScrolls) {
  using Steps = std::function<void(TextGrid&)>;
  const std::pair<const char*, Steps> cases[] = {
      {"a print",
       [](TextGrid& g) {
         g.locate(3, 5, false);
         g.print("abc", false);
       }},
      {"one scroll",
       [](TextGrid& g) {
         // The region is rows 2 to 6, and the line end printed on its last row makes it scroll.
         // Rows 1, 7 and 8 must stay where they are.
         g.scroll_region(2, 6);
         g.locate(6, 1, false);
         g.print("x", true);
       }},
      {"prints before and after a scroll",
       [](TextGrid& g) {
         // This text is marked on row 4 and then carried up by the scroll, so its mark has to stay
         // right for the new position.
         g.locate(4, 1, false);
         g.print("before", false);
         g.scroll_region(2, 6);
         g.locate(6, 1, false);
         g.print("last", true);
         g.print("after", false);
       }},
      {"three scrolls of one region",
       [](TextGrid& g) {
         g.scroll_region(2, 6);
         g.locate(6, 1, false);
         for (int i = 0; i < 3; ++i) g.print("line" + std::to_string(i), true);
       }},
      {"scrolls of two regions",
       [](TextGrid& g) {
         // The regions overlap in rows 4 to 6 and GridChanges offers just one scroll, so the two
         // movements cannot both be told as scrolls. The result must still come out right.
         g.scroll_region(2, 6);
         g.locate(6, 1, false);
         g.print("one", true);
         g.scroll_region(4, 8);
         g.locate(8, 1, false);
         g.print("two", true);
         g.print("three", true);
       }},
      {"more scrolls than the region has rows",
       [](TextGrid& g) {
         // Five line ends in a region of three rows: nothing it showed before survives, so no row
         // may be taken from the old picture.
         g.scroll_region(2, 4);
         g.locate(4, 1, false);
         for (int i = 0; i < 5; ++i) {
           std::string row = "r";
           row += std::to_string(i);
           g.print(row, true);
         }
       }},
      // clang-format off
      {"a one-row region", [](TextGrid& g) { g.scroll_region(5, 5); g.print("solo", true); }},
      {"a line past the last column",
       // clang-format on
       [](TextGrid& g) {
         // From column 50 of 57 only 8 of the 20 characters fit on the row. This starts on the
         // grid's last row.
         g.locate(8, 50, false);
         g.print(std::string(20, 'w'), false);
       }},
  };
  for (const auto& [name, steps] : cases) {
    // Every row gets a different text, so a row moved to the wrong place cannot pass unnoticed.
    TextGrid grid(57, 8);
    for (int row = 1; row <= 8; ++row) {
      grid.locate(row, 1, false);
      grid.print("row " + std::to_string(row), false);
    }
    // The copy is taken before the steps run, as it stands for what the window still shows
    // afterwards.
    std::vector<std::string> shown = rows_of(grid);
    grid.take_changes(8);  // the window shows it as it is
    steps(grid);
    shown = follow(shown, grid.changes(), grid);
    EXPECT_EQ(shown, rows_of(grid)) << name;
  }
}

TEST(GridChanges, ScrollsAndRowsInPixels) {
  GridChanges changes(57, 11);
  // A new set of changes starts with everything marked. Taking it once clears that, so only the
  // calls below are measured.
  changes.take(8, 16);
  changes.scrolled(2, 11);
  changes.scrolled(2, 11);
  // Columns 2 to 20 of row 11 lie in a row the scrolls brought in, so they must add no rectangle
  // of their own.
  changes.cells(11, 2, 20);
  const PictureChanges picture = changes.take(8, 16);
  EXPECT_FALSE(picture.everything);
  // Top 16 is where row 2 starts, (2 - 1) * 16, bottom 176 is the end of row 11, and two scrolls
  // of one 16-pixel row add up to 32.
  EXPECT_EQ(picture.scroll, (RowScroll{16, 176, 32}));
  // The two rows that came in, as one rectangle: whole rows.
  EXPECT_EQ(picture.rects, (std::vector<PixelRect>{{0, 144, 456, 32}}));
  // Taking the changes also empties them, so nothing is sent to the window twice.
  EXPECT_FALSE(changes.any());
}

TEST(GridChanges, ANewGridAClearAndAShownCursorAreEverything) {
  TextGrid grid(57, 12);
  EXPECT_TRUE(grid.changes().all());
  // Changes add up until taken, so each step needs this to start from nothing; otherwise the
  // earlier mark would satisfy the next check.
  grid.take_changes(8);
  grid.clear();
  EXPECT_TRUE(grid.changes().all());
  grid.take_changes(8);
  grid.locate(3, 3, false);
  EXPECT_FALSE(grid.changes().any()) << "a hidden cursor changes no pixel";
  grid.locate(3, 3, true);
  EXPECT_TRUE(grid.changes().all());
}

}  // namespace
}  // namespace dialwise
