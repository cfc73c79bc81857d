// The table row of a reading: date and time in grey, the primary display in white
// from column 25, the secondary in yellow from column 42, scrolling below the header.
#include "screen/presentation/table_mode.h"

#include "base/app_state.h"
#include "base/program_state.h"
#include "base/text_field.h"
#include "base/time_text.h"
#include "readings/limits.h"
#include "screen/presentation/alarm_colours.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/screen.h"

namespace dialwise {

namespace {

int16_t ROWPOS = 0;  // the text row on which the last table row ended, 0 before the first
const StateReset g_reset([] { ROWPOS = 0; });

constexpr bool kCursorHidden = false;

}  // namespace

std::string table_value_part(const std::string& value, const std::string& unit,
                             const std::string& mode) {
  return field(value, 7) + " " + unit + " " + mode;
}

int16_t table_row_position() { return ROWPOS; }

void table_row(const Reading& reading) {
  Screen& s = screen();
  // Rows 2 and below scroll; the header row stays put.
  s.scroll_region(2, APP.ROWS);
  // A reading outside its limits is a row in the alarm's colour from end to end.
  const Alarm alarm = alarm_band().alarm();
  const bool alarmed = alarm != Alarm::kNone;
  s.color(alarmed ? alarm_colour(alarm) : kLightGrey);
  if (ROWPOS < 1) {
    s.locate(2, 1, kCursorHidden);
  } else {
    // A line end from the last column of the previous row: the next row, scrolling
    // the region when that row was its last.
    s.locate(ROWPOS, kTextColumns, kCursorHidden);
    s.print("", true);
  }

  // The pieces may run past the last column and continue on the next row, so they print
  // without the new-line-if-too-long rule.
  s.locate(std::nullopt, 2, kCursorHidden);
  const LocalTime arrived = local_time_at(reading.arrived_wall);
  s.print_unwrapped(date_text(arrived) + "  " + time_text(arrived));

  if (!alarmed) s.color(kWhite);
  s.locate(std::nullopt, 25, kCursorHidden);
  const DisplayReading& primary = reading.primary;
  s.print_unwrapped(table_value_part(primary.text, primary.unit, primary.mode));

  if (!alarmed) s.color(kYellow);
  s.locate(std::nullopt, 42, kCursorHidden);
  const DisplayReading& secondary = reading.secondary;
  s.print_unwrapped(table_value_part(secondary.text, secondary.unit, secondary.mode));

  ROWPOS = static_cast<int16_t>(s.current_row());
  s.scroll_region_reset();
}

}  // namespace dialwise
