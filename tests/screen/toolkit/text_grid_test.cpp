// The printing rules of the text screen, on small grids with exact cells.
#include "screen/toolkit/text_grid.h"

#include <gtest/gtest.h>

#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

// The pairs sit on both sides of each change of height: 42 and 43 rows, then 49 and 50.
TEST(TextGrid, CellHeightFollowsTheRowCount) {
  const std::pair<int, int> table[] = {{12, 16}, {42, 16}, {43, 14}, {49, 14}, {50, 8}, {111, 8}};
  for (const auto& [rows, height] : table)
    EXPECT_EQ(TextGrid::cell_height_for(rows), height) << rows;
}

TEST(TextGrid, BackgroundDropsBitThreeAndClearUsesTheColours) {
  TextGrid grid(5, 3);
  // 15 is 8 + 4 + 2 + 1; without bit three, worth 8, the background is 7. The 4 used below lacks
  // that bit and stays 4.
  grid.color(0, 15);
  EXPECT_EQ(grid.background(), 7);
  grid.color(14, 4);
  grid.clear();
  EXPECT_EQ(grid.cell(3, 5), (TextCell{' ', 14, 4}));
  EXPECT_EQ(grid.cursor_row(), 1);
  EXPECT_EQ(grid.cursor_column(), 1);
}

TEST(TextGrid, PrintWithAndWithoutLineEnd) {
  TextGrid grid(10, 3);
  grid.color(15, 0);
  grid.print("ab", false);
  // The first print left the cursor in column 3, so this one joins on there and its line end moves
  // to row 2.
  grid.print("cd", true);
  grid.print("e", false);
  EXPECT_EQ(grid.row_text(1), "abcd      ");
  EXPECT_EQ(grid.row_text(2), "e         ");
  EXPECT_EQ(grid.cell(1, 3), (TextCell{'c', 15, 0}));
  EXPECT_EQ(grid.cursor_row(), 2);
  EXPECT_EQ(grid.cursor_column(), 2);
}

TEST(TextGrid, LocateWithOmittedCoordinatesKeepsThem) {
  TextGrid grid(10, 5);
  grid.locate(4, 3, false);
  grid.locate(std::nullopt, 7, false);
  EXPECT_EQ(grid.cursor_row(), 4);
  EXPECT_EQ(grid.cursor_column(), 7);
  grid.locate(2, std::nullopt, false);
  EXPECT_EQ(grid.cursor_row(), 2);
  EXPECT_EQ(grid.cursor_column(), 7);
}

TEST(TextGrid, LocateOutsideTheGridIsAnIllegalFunctionCall) {
  testing::FakeServices fake;  // the error box is titled with the program's name
  testing::ScopedFakeErrorBox box;
  TextGrid grid(10, 5);
  // A valid position first, so the checks at the end show that the refused calls leave the cursor
  // where it was.
  grid.locate(2, 3, false);
  // Row 6 of 5 here, then column 11 of 10: each coordinate is one past its limit.
  grid.locate(6, 1, false);
  grid.locate(1, 11, false);
  // An assert, because the next line indexes the first title.
  ASSERT_EQ(box.box.titles.size(), 2u);
  EXPECT_NE(box.box.titles[0].find("Unhandled Error #5 - "), std::string::npos);
  EXPECT_EQ(grid.cursor_row(), 2);
  EXPECT_EQ(grid.cursor_column(), 3);
}

TEST(TextGrid, StringThatWouldPassTheLastColumnStartsOnANewLine) {
  TextGrid grid(10, 4);
  grid.locate(1, 6, false);
  grid.print("123456", false);  // 6 + 6 - 1 = 11 > 10
  EXPECT_EQ(grid.row_text(1), "          ");
  EXPECT_EQ(grid.row_text(2), "123456    ");
  // In column 1 there is nothing to gain: it runs on into the next line.
  grid.locate(3, 1, false);
  // Twelve characters in ten columns: ten fill row 3 and two go on to row 4.
  grid.print("abcdefghijkl", false);
  EXPECT_EQ(grid.row_text(3), "abcdefghij");
  EXPECT_EQ(grid.row_text(4), "kl        ");
}

TEST(TextGrid, UnwrappedPrintContinuesInColumnOneOfTheNextLine) {
  TextGrid grid(10, 3);
  grid.locate(1, 8, false);
  // With the rule on, 8 + 5 - 1 = 12 > 10 would move the whole string down. Off, columns 8 to 10
  // take three characters and the rest follow.
  grid.print("abcde", false, /*wrap_rule=*/false);
  EXPECT_EQ(grid.row_text(1), "       abc");
  EXPECT_EQ(grid.row_text(2), "de        ");
}

TEST(TextGrid, PendingBreakAtTheLastColumn) {
  TextGrid grid(10, 4);
  grid.locate(1, 7, false);
  // 7 + 4 - 1 = 10 just fits, so the cursor stays on the last column and the move to row 2 waits.
  grid.print("wxyz", false);
  EXPECT_EQ(grid.cursor_row(), 1);
  EXPECT_EQ(grid.cursor_column(), 10);
  EXPECT_TRUE(grid.pending_break());
  EXPECT_EQ(grid.current_row(), 2);
  grid.print("", false);  // an empty print does not take the break
  EXPECT_TRUE(grid.pending_break());
  grid.print("q", false);  // the next non-empty print does
  EXPECT_EQ(grid.row_text(2), "q         ");

  grid.locate(3, 7, false);
  grid.print("wxyz", true);  // a line end takes the break once: no blank line
  EXPECT_EQ(grid.cursor_row(), 4);
  EXPECT_EQ(grid.cursor_column(), 1);

  grid.locate(1, 7, false);
  grid.print("WXYZ", false);
  grid.locate(1, 1, false);  // locate drops the break
  EXPECT_FALSE(grid.pending_break());
  grid.print("A", false);
  // Had the break survived the locate, the A would have replaced the q in row 2.
  EXPECT_EQ(grid.row_text(1), "A     WXYZ");
  EXPECT_EQ(grid.row_text(2), "q         ");
}

TEST(TextGrid, LineEndAtTheRegionBottomScrollsOnlyTheRegion) {
  TextGrid grid(4, 4);
  grid.print("HEAD", false);
  grid.scroll_region(2, 4);
  // Setting the region puts the cursor on its top row, so the loop needs no locate.
  EXPECT_EQ(grid.cursor_row(), 2);
  grid.color(14, 4);
  // r1 to r3 fill rows 2 to 4. The line end after r3 scrolls r1 out, the one after r4 scrolls r2
  // out, and row 4 is left blank.
  for (const char* line : {"r1", "r2", "r3", "r4"}) grid.print(line, true);
  EXPECT_EQ(grid.row_text(1), "HEAD");
  EXPECT_EQ(grid.row_text(2), "r3  ");
  EXPECT_EQ(grid.row_text(3), "r4  ");
  EXPECT_EQ(grid.row_text(4), "    ");
  EXPECT_EQ(grid.cell(4, 1), (TextCell{' ', 14, 4}));  // the new line takes the current colours
  EXPECT_EQ(grid.cursor_row(), 4);
}

TEST(TextGrid, CurrentRowWithAPendingBreakStopsAtTheRegionEnd) {
  TextGrid grid(4, 5);
  grid.scroll_region(2, 4);
  grid.locate(4, 1, false);
  grid.print("abcd", false);
  EXPECT_TRUE(grid.pending_break());
  // The grid has a row 5, but the region ends at 4, so the pending break does not count past it.
  EXPECT_EQ(grid.current_row(), 4);
  grid.scroll_region_reset();
  EXPECT_EQ(grid.cursor_row(), 1);
  EXPECT_EQ(grid.cursor_column(), 1);
  EXPECT_FALSE(grid.pending_break());
}

TEST(TextGrid, BadScrollRegionIsAnIllegalFunctionCall) {
  testing::FakeServices fake;  // the error box is titled with the program's name
  testing::ScopedFakeErrorBox box;
  TextGrid grid(4, 5);
  // Three ways to be wrong: the top below the bottom, a row before 1, and a row past the grid's
  // five.
  grid.scroll_region(4, 2);
  grid.scroll_region(0, 3);
  grid.scroll_region(2, 6);
  EXPECT_EQ(box.box.titles.size(), 3u);
}

}  // namespace
}  // namespace dialwise
