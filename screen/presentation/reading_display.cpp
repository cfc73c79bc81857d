// SCREENUPDATE: the reading in the window title, then either the big-digit frame
// (graphic mode) or a table row (table mode), then the log records of a new reading.
// The reading is the program's current one, as the run of readings took it (APP's six
// texts are filled from the same value).
#include "screen/presentation/reading_display.h"

#include <string>

#include "base/app_state.h"
#include "base/title_marks.h"
#include "logs/reading_logs.h"
#include "platform/services.h"
#include "readings/limits.h"
#include "readings/reading_run.h"
#include "readings/shown_value.h"
#include "screen/presentation/alarm_colours.h"
#include "screen/presentation/extras_drawing.h"
#include "screen/presentation/extras_view.h"
#include "screen/presentation/table_mode.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/screen.h"

namespace dialwise {
namespace {

// A positive value shows a space where its plus sign was, so the digits of
// positive and negative readings stand in the same places.
std::string display_form(const std::string& value) {
  std::string shown = value;
  if (!shown.empty() && shown[0] == '+') shown[0] = ' ';
  return shown;
}

// The primary display in the title: as the meter sent it, or the value on show
// (scaled, or relative and marked REL) followed by the meter's own in brackets.
std::string primary_title(const DisplayReading& raw) {
  const bool zeroed = zero_applies(raw);
  if (!zeroed && !scale_applies(raw)) return raw.text + raw.unit;
  const DisplayReading shown = shown_display(raw);
  return shown.text + shown.unit + (zeroed ? " REL" : "") + " (" + raw.text + raw.unit + ")";
}

std::string window_title(const Reading& r) {
  std::string title = APP.TITLE + " | " + primary_title(r.primary);
  if (!r.secondary.unit.empty()) title += " / " + r.secondary.text + r.secondary.unit;
  return title + alarm_title_mark(alarm_band().alarm());
}

std::string table_title(const Reading& r) {
  return window_title(r) + title_marks_text() + (logs_failing() ? " (log failing)" : "");
}

// Where a display is drawn: its two fonts and two positions in FNT.
struct DisplayPlace {
  int32_t value_font;
  int value_x;  // the value's right edge
  int value_y;
  int32_t unit_font;
  int unit_x;
  int unit_y;
};

DisplayPlace primary_place() {
  return {FNT.VAL1FONT, FNT.VAL1X, FNT.VAL1Y, FNT.UNIT1FONT, FNT.UNIT1X, FNT.UNIT1Y};
}

DisplayPlace secondary_place() {
  return {FNT.VAL2FONT, FNT.VAL2X, FNT.VAL2Y, FNT.UNIT2FONT, FNT.UNIT2X, FNT.UNIT2Y};
}

// One display: the value right-aligned at value_x, the unit and below it the mode.
void draw_display(const DisplayPlace& at, const DisplayReading& display) {
  Screen& s = screen();
  s.select_font(at.value_font);
  const std::string shown = display_form(display.text);
  s.draw_text(at.value_x - s.text_width(shown), at.value_y, shown);
  s.select_font(at.unit_font);
  s.draw_text(at.unit_x, at.unit_y, display.unit);
  s.draw_text(at.unit_x, at.unit_y + s.font_height(at.unit_font), display.mode);
}

// A meter that has sent nothing since the start: "no data" in the middle of the
// digits' room, in their green, which is dimmed while the reading is stale.
void draw_no_data() {
  Screen& s = screen();
  if (FNT.UNIT1FONT == 0) return;  // no font to say it in
  constexpr char kNoData[] = "no data";
  s.select_font(FNT.UNIT1FONT);
  const int x = (s.width() - s.text_width(kNoData)) / 2;
  const int y = (extras_view().bands.digits_height - s.font_height(FNT.UNIT1FONT)) / 2;
  s.draw_text(x, y, kNoData);
}

void draw_reading(const Reading& r, int64_t now_ms) {
  // A trend band that would be drawn as it is stays: only what is above it is new.
  const bool band_kept = trend_band_kept(now_ms);
  if (band_kept) {
    screen().clear_area(0, 0, screen().width(), extras_view().bands.band_top);
  } else {
    screen().clear();
  }
  // The primary display as shown (scaled, relative), in the alarm's colour when it
  // is outside its limits.
  const Alarm alarm = alarm_band().alarm();
  if (alarm != Alarm::kNone) screen().color(alarm_colour(alarm), kBlack);
  draw_display(primary_place(), shown_display(r.primary));
  if (alarm != Alarm::kNone) screen().color(kGreen, kBlack);
  draw_display(secondary_place(), r.secondary);
  if (reading_run().readings() == 0 && reading_run().stale(now_ms)) draw_no_data();
  draw_extras(now_ms, band_kept);
  screen().present();
}

}  // namespace

void SCREENUPDATE(int16_t flag) {
  const Reading& current = reading_run().last();
  const bool failing_before = logs_failing();
  if (APP.ROWS != 0) {
    screen().title(table_title(current));
    table_row(current);
  } else if (!(extras_view().held && flag != 0)) {
    // Held, a new reading changes nothing on the window: only the logs take it.
    const int64_t now_ms = platform::clock().monotonic_ms();
    const Reading& shown = shown_reading();
    screen().title(window_title(shown) + extras_title_suffix(now_ms));
    draw_reading(shown, now_ms);
  }
  if ((flag & APP.LOGGING) != 0) write_log_records(current);
  // A log that began or stopped failing with this reading says so at once.
  if (logs_failing() != failing_before) refresh_title();
}

void refresh_title() {
  if (APP.ROWS != 0) {
    screen().title(table_title(reading_run().last()));
  } else {
    screen().title(window_title(shown_reading()) +
                   extras_title_suffix(platform::clock().monotonic_ms()));
  }
}

}  // namespace dialwise
