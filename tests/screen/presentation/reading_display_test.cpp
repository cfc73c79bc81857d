// SCREENUPDATE in graphic mode on a recording screen: the title, the drawing order
// and positions, the display form of values, and the flag that decides the records.
#include "screen/presentation/reading_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "identity/identity.h"
#include "logs/reading_logs.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

using testing::set_reading;

class ScreenUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    APP.TITLE = "meter45 (COM3) FLUKE, 45";
    FNT = {11, 560, 311, 12, 576, 327, 13, 640, 85, 14, 712, 97};
    screen.screen.new_surface(800, 600);
    screen.screen.calls.clear();
  }
  std::vector<std::string>& calls() { return screen.screen.calls; }

  testing::FakeServices fake;
  testing::ScopedFakeScreen screen;
  testing::ScopedFakeErrorBox box;
};

// Text widths on the recording screen are 10 pixels a byte, font heights 20.
TEST_F(ScreenUpdateTest, DrawsBothDisplaysRightAlignedWithUnitsAndModes) {
  set_reading("+1.2345", "mV", "DC", "-10", "Hz", "");
  SCREENUPDATE(-1);
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "title 'meter45 (COM3) FLUKE, 45 | +1.2345mV / -10Hz'",
                         "clear",
                         "select_font 11",
                         "draw_text 490 311 ' 1.2345'",  // the plus shown as a space
                         "select_font 12",
                         "draw_text 576 327 'mV'",
                         "draw_text 576 347 'DC'",
                         "select_font 13",
                         "draw_text 610 85 '-10'",  // a minus stays; right edge at 640
                         "select_font 14",
                         "draw_text 712 97 'Hz'",
                         "draw_text 712 117 ''",
                         "present",
                     }));
}

TEST_F(ScreenUpdateTest, TitleForms) {
  struct Case {
    const char* v1;
    const char* u1;
    const char* v2;
    const char* u2;
    std::string title;
  };
  const std::string t = "meter45 (COM3) FLUKE, 45";
  for (const Case& c : {
           Case{"", "", "", "", t + " | "},                          // before the first reading
           Case{"+10.000", "k\xEA", "", "", t + " | +10.000k\xEA"},  // ohm byte unchanged
           Case{"-0.0012", "V", "+50.000", "Hz", t + " | -0.0012V / +50.000Hz"},
           // The secondary part shows only when there is a secondary unit.
           Case{"+1.0", "V", "+2.0", "", t + " | +1.0V"},
       }) {
    set_reading(c.v1, c.u1, "", c.v2, c.u2, "");
    SCREENUPDATE(0);
    EXPECT_EQ(screen.screen.last_title, c.title);
  }
}

TEST_F(ScreenUpdateTest, AReadingWithoutSecondaryDrawsNothingThere) {
  set_reading("-0.0012", "V", "AC", "", "", "");
  SCREENUPDATE(-1);
  EXPECT_EQ(calls()[3], "draw_text 490 311 '-0.0012'");
  EXPECT_EQ(calls()[8], "draw_text 640 85 ''");
  EXPECT_EQ(calls()[10], "draw_text 712 97 ''");
  EXPECT_EQ(calls()[11], "draw_text 712 117 ''");
}

TEST_F(ScreenUpdateTest, FlagZeroDrawsTheSameAndWritesNoRecord) {
  APP.LOGGING = -1;
  open_reading_logs();
  const size_t header_writes = fake.files.writes.size();
  set_reading("+1.2345", "mV", "DC", "+0.0000", "Hz", "");

  SCREENUPDATE(0);
  const std::vector<std::string> redraw = calls();
  EXPECT_EQ(fake.files.writes.size(), header_writes);
  EXPECT_EQ(csv_records_written(), 0);

  calls().clear();
  SCREENUPDATE(-1);
  EXPECT_EQ(calls(), redraw);
  EXPECT_EQ(fake.files.writes.size(), header_writes + 2);  // the log line, the record
  EXPECT_EQ(csv_records_written(), 1);
  close_reading_logs();
}

TEST_F(ScreenUpdateTest, LoggingOffWritesNoRecord) {
  APP.LOGGING = 0;
  set_reading("+1.2345", "mV", "DC", "", "", "");
  SCREENUPDATE(-1);
  EXPECT_TRUE(fake.files.writes.empty());
  EXPECT_EQ(csv_records_written(), 0);
}

TEST_F(ScreenUpdateTest, MissingDigitFontIsReportedTwiceAndDrawingGoesOn) {
  FNT.VAL1FONT = 0;
  FNT.VAL2FONT = 0;
  set_reading("+1.2345", "mV", "DC", "+0.0000", "Hz", "");
  SCREENUPDATE(-1);
  ASSERT_EQ(box.box.titles.size(), 2u);
  EXPECT_EQ(box.box.titles[0], "Unhandled Error #258 - dialwise");
  EXPECT_EQ(box.box.titles[1], "Unhandled Error #258 - dialwise");
  EXPECT_EQ(calls()[3], "draw_text 490 311 ' 1.2345'");
  EXPECT_EQ(calls()[8], "draw_text 570 85 ' 0.0000'");
  EXPECT_EQ(calls().back(), "present");
}

// A clock that moves on one second at every reading of it.
// A clock that moves on by a second whenever it is read.
class TickingClock final : public platform::Clock {
 public:
  LocalTime local_time() override {
    LocalTime t = now;
    ++now.second;
    wall.unix_ms += 1000;
    return t;
  }
  WallTime wall_time() override {
    WallTime t = wall;
    ++now.second;
    wall.unix_ms += 1000;
    return t;
  }
  int64_t monotonic_ms() override { return 0; }
  void sleep_ms(int64_t) override {}
  LocalTime now{2025, 12, 13, 15, 45, 2};
  WallTime wall{1765637102000, 3600};  // 2025-12-13T15:45:02+01:00
};

// The table row, the log line and the CSV record all show when the reading arrived,
// however often the clock is read while they are written.
TEST_F(ScreenUpdateTest, RowLogLineAndRecordShowTheReadingsArrival) {
  TickingClock ticking;
  fake.use_clock(&ticking);
  APP.LOGGING = -1;
  open_reading_logs();  // the stamp: 15:45:02
  screen.screen.text_grid(57, 10);
  APP.ROWS = 10;
  Reading reading = testing::reading_of("+1.2345", "mV", "DC", "", "", "");
  reading.arrived_wall = {1765637107000, 3600};  // 15:45:07
  testing::make_current(reading);
  SCREENUPDATE(-1);
  fake.use_clock(nullptr);
  const std::string log = fake.files.contents["dialwise_20251213_154502.log"];
  const std::string csv = fake.files.contents["dialwise_20251213_154502.csv"];
  const std::string header = "Rec,Date,Time,Val1,Unit1,Val2,Unit2\r\n";
  EXPECT_EQ(screen.screen.grid.row_text(2).substr(1, 20), "12-13-2025  15:45:07");
  EXPECT_EQ(log.substr(0, 19), "12-13-2025 15:45:07");
  EXPECT_EQ(csv.substr(header.size() + 4, 19), "12-13-2025,15:45:07");
  close_reading_logs();
}

}  // namespace
}  // namespace dialwise
