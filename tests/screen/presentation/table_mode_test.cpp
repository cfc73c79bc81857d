// Table rows on a recording screen backed by a real text grid: columns, colours,
// scrolling under the header, and the row left blank after a full-width row.
#include "screen/presentation/table_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "readings/reading_run.h"
#include "screen/presentation/reading_display.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

using testing::set_reading;

// Feeds readings to the table mode and compares the resulting text grid, cell by cell or row by
// row, with rows written out by hand. Each test starts from the screen that start() prepares:
// program state reset, header printed in row 1, call log empty. A reading is made current with
// set_reading and then drawn through SCREENUPDATE or directly through table_row. The row position
// carries over from one row to the next, so the order of the calls decides where a row lands. Grid
// rows and columns count from 1, while string indexes count from 0, so column 25 is index 24.
class TableModeTest : public ::testing::Test {
 protected:
  void SetUp() override { start(10); }

  // The table screen as the start-up prints it: the header in black on grey.
  void start(int rows) {
    // A test may call start() again halfway. Without this reset, the row position of earlier rows
    // would carry over and the next row would not land on row 2.
    reset_program_state();
    APP.ROWS = static_cast<int16_t>(rows);
    APP.TITLE = "meter45 (COM3)";
    auto& s = screen.screen;
    s.text_grid(57, rows);
    s.color(7, 0);
    s.clear();
    // The grid keeps background 15 as 7, which is why the tests expect 7 behind the header.
    s.color(0, 15);
    s.locate(1, 1, false);
    s.print(kTableHeader, false);
    s.color(7, 0);
    // The log then holds only what drawing the rows adds, as CallSequence needs.
    s.calls.clear();
  }
  const TextGrid& grid() { return screen.screen.grid; }
  std::string row(int r) { return grid().row_text(r); }
  static std::string blank() { return std::string(57, ' '); }

  testing::FakeServices fake;
  testing::ScopedFakeScreen screen;
};

TEST_F(TableModeTest, WorkedExampleRowColumnsAndColours) {
  set_reading("+1.2345", "mV", "DC", "+0.0000", "Hz", "");
  SCREENUPDATE(-1);

  //                  1        10        20        30        40        50       57
  //                  |        |         |         |         |         |      |
  const std::string expected = " 12-13-2025  15:45:02   +1.2345 mV DC    +0.0000 Hz      ";
  ASSERT_EQ(expected.size(), 57u);
  EXPECT_EQ(row(2), expected);
  EXPECT_EQ(row(1), kTableHeader);
  // The position stays on the row just drawn; the step down comes at the start of the next row.
  EXPECT_EQ(table_row_position(), 2);

  struct ColourCase {
    int column;
    int foreground;
  };
  // The columns are the first and last characters of each text: 2 to 21 for date and time, 25 to
  // 37 for "+1.2345 mV DC", and 42 to 51 for "+0.0000 Hz".
  for (const ColourCase& c : {ColourCase{2, 7}, ColourCase{21, 7}, ColourCase{25, 15},
                              ColourCase{37, 15}, ColourCase{42, 14}, ColourCase{51, 14}}) {
    EXPECT_EQ(grid().cell(2, c.column).foreground, c.foreground) << "column " << c.column;
    EXPECT_EQ(grid().cell(2, c.column).background, 0) << "column " << c.column;
  }
  EXPECT_EQ(grid().cell(1, 5).foreground, 0);
  EXPECT_EQ(grid().cell(1, 5).background, 7);
}

TEST_F(TableModeTest, CallSequence) {
  set_reading("+1.2345", "mV", "DC", "+0.0000", "Hz", "");
  table_row(reading_run().last());
  table_row(reading_run().last());
  // The scroll region is set and reset around every row, so row 1 stays outside it. The space
  // after "Hz" is the separator before the empty mode.
  EXPECT_EQ(screen.screen.calls,
            (std::vector<std::string>{
                "scroll_region 2 10", "color 7", "locate 2 1 hidden", "locate - 2 hidden",
                "print_unwrapped '12-13-2025  15:45:02'", "color 15", "locate - 25 hidden",
                "print_unwrapped '+1.2345 mV DC'", "color 14", "locate - 42 hidden",
                "print_unwrapped '+0.0000 Hz '", "scroll_region_reset",
                // The next row starts with a line end from the last column of row 2.
                "scroll_region 2 10", "color 7", "locate 2 57 hidden", "print '' eol",
                "locate - 2 hidden", "print_unwrapped '12-13-2025  15:45:02'", "color 15",
                "locate - 25 hidden", "print_unwrapped '+1.2345 mV DC'", "color 14",
                "locate - 42 hidden", "print_unwrapped '+0.0000 Hz '", "scroll_region_reset"}));
  EXPECT_EQ(table_row_position(), 3);
}

// The first row for readings of different shapes, as texts placed at columns.
TEST_F(TableModeTest, RowShapes) {
  struct Placed {
    int column;
    std::string text;
  };
  struct Case {
    const char* name;
    const char* v1;
    const char* u1;
    const char* m1;
    const char* v2;
    const char* u2;
    const char* m2;
    std::vector<Placed> values;  // what follows the date and time
  };
  // In the long unit case "AC+DC" would stand at columns 42 to 46, but the secondary text is
  // printed later and covers it, so it is not listed. The micro byte is split from "A" because A
  // is a hex digit and would become part of the escape.
  const Case cases[] = {
      {"value of 8 cut to 7",
       "+1.23456",
       "V",
       "DC",
       "",
       "",
       "",
       {{25, "+1.2345"}, {33, "V"}, {35, "DC"}}},
      {"no secondary display", "-12.345", "mA", "DC", "", "", "", {{25, "-12.345"}, {33, "mA DC"}}},
      {"long primary unit overwritten at column 42",
       "+1.0000",
       "LONGUNIT",
       "AC+DC",
       "+2.0000",
       "V",
       "AC",
       {{25, "+1.0000"}, {33, "LONGUNIT"}, {42, "+2.0000"}, {50, "V"}, {52, "AC"}}},
      {"micro and ohm bytes as they are",
       "+100.00",
       "\xE6"
       "A",
       "AC",
       "+10.000",
       "k\xEA",
       "",
       {{25, "+100.00"},
        {33,
         "\xE6"
         "A"},
        {36, "AC"},
        {42, "+10.000"},
        {50, "k\xEA"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(10);
    set_reading(c.v1, c.u1, c.m1, c.v2, c.u2, c.m2);
    table_row(reading_run().last());
    std::string expected = blank();
    expected.replace(1, 20, "12-13-2025  15:45:02");
    // Columns count from 1, hence the minus 1; a later text replaces an earlier one, as on the
    // screen.
    for (const Placed& p : c.values) expected.replace(p.column - 1, p.text.size(), p.text);
    EXPECT_EQ(row(2), expected);
  }
}

TEST_F(TableModeTest, FourReadingsOnFourRowsScrollUnderTheHeader) {
  start(4);
  // The region has three rows, 2 to 4, so the fourth reading pushes the first one out and the
  // position stays at 4.
  for (const char* value : {"+1.0001", "+1.0002", "+1.0003", "+1.0004"}) {
    set_reading(value, "V", "DC", "", "", "");
    SCREENUPDATE(-1);
  }
  EXPECT_EQ(row(1), kTableHeader);
  EXPECT_EQ(row(2).substr(24, 7), "+1.0002");
  EXPECT_EQ(row(3).substr(24, 7), "+1.0003");
  EXPECT_EQ(row(4).substr(24, 7), "+1.0004");
  EXPECT_EQ(table_row_position(), 4);
  EXPECT_EQ(grid().cell(1, 5).background, 7);
}

TEST_F(TableModeTest, AFullWidthSecondaryLeavesOneBlankRow) {
  // "+0.0000 mV AC+DC" is 16 characters: it ends exactly in column 57.
  set_reading("+1.0001", "V", "DC", "+0.0000", "mV", "AC+DC");
  table_row(reading_run().last());
  EXPECT_EQ(row(2).substr(41), "+0.0000 mV AC+DC");
  // Filling column 57 has already moved the position to row 3. The next row still begins with its
  // own line end, which moves on to row 4 and leaves row 3 blank.
  EXPECT_EQ(table_row_position(), 3);
  set_reading("+1.0002", "V", "DC", "", "", "");
  table_row(reading_run().last());
  EXPECT_EQ(row(3), blank());
  EXPECT_EQ(row(4).substr(24, 7), "+1.0002");
}

TEST_F(TableModeTest, AFullWidthSecondaryOnTheLastRowLeavesNoGap) {
  start(4);
  set_reading("+1.0001", "V", "DC", "", "", "");
  // The same reading drawn twice fills rows 2 and 3, so the full-width row comes on row 4, the
  // last of the region.
  table_row(reading_run().last());
  table_row(reading_run().last());
  set_reading("+1.0003", "V", "DC", "+0.0000", "mV", "AC+DC");
  table_row(reading_run().last());
  EXPECT_EQ(table_row_position(), 4);  // the next row, but at most the region's last
  set_reading("+1.0004", "V", "DC", "", "", "");
  table_row(reading_run().last());
  // Only one scroll lies between the two readings; a second one would have put +1.0003 on row 2
  // with a blank row below it.
  EXPECT_EQ(row(3).substr(24, 7), "+1.0003");
  EXPECT_EQ(row(4).substr(24, 7), "+1.0004");
  EXPECT_EQ(row(1), kTableHeader);
}

}  // namespace
}  // namespace dialwise
