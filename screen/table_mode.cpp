// The table row of a reading: date and time in grey, the primary display in white
// from column 25, the secondary in yellow from column 42, scrolling below the header.
#include "screen/table_mode.h"

#include "core/app_state.h"
#include "platform/clock.h"
#include "screen/log_formats.h"
#include "screen/screen.h"

namespace dialwise {

int16_t ROWPOS = 0;

namespace {

constexpr int kGrey = 7;
constexpr int kWhite = 15;
constexpr int kYellow = 14;
constexpr int kLastColumn = 57;
constexpr bool kCursorHidden = false;

}  // namespace

void table_row() {
  Screen& s = screen();
  // Rows 2 and below scroll; the header row stays put.
  s.scroll_region(2, APP.ROWS);
  s.color(kGrey);
  if (ROWPOS < 1) {
    s.locate(2, 1, kCursorHidden);
  } else {
    // A line end from the last column of the previous row: the next row, scrolling
    // the region when that row was its last.
    s.locate(ROWPOS, kLastColumn, kCursorHidden);
    s.print("", true);
  }

  // Date and time are each read when printed. The pieces may run past column 57 and
  // continue on the next row, so they print without the new-line-if-too-long rule.
  s.locate(std::nullopt, 2, kCursorHidden);
  const std::string date = date_text(platform::clock().local_time());
  const std::string time = time_text(platform::clock().local_time());
  s.print_unwrapped(date + "  " + time);

  s.color(kWhite);
  s.locate(std::nullopt, 25, kCursorHidden);
  s.print_unwrapped(table_value_part(APP.VAL1, APP.UNIT1, APP.MODE1));

  s.color(kYellow);
  s.locate(std::nullopt, 42, kCursorHidden);
  s.print_unwrapped(table_value_part(APP.VAL2, APP.UNIT2, APP.MODE2));

  ROWPOS = static_cast<int16_t>(s.current_row());
  s.scroll_region_reset();
}

}  // namespace dialwise
