// SCREENUPDATE: the reading in the window title, then either the big-digit frame
// (graphic mode) or a table row (table mode), then the log records of a new reading.
#include "screen/presentation/reading_display.h"

#include <string>

#include "core/base/app_state.h"
#include "platform/services.h"
#include "screen/logs/reading_logs.h"
#include "screen/facility/screen.h"
#include "screen/presentation/bench_drawing.h"
#include "screen/presentation/bench_view.h"
#include "screen/presentation/table_mode.h"

namespace dialwise {
namespace {

// A positive value shows a space where its plus sign was, so the digits of
// positive and negative readings stand in the same places.
std::string display_form(const std::string& value) {
  std::string shown = value;
  if (!shown.empty() && shown[0] == '+') shown[0] = ' ';
  return shown;
}

std::string window_title(const ShownReading& r) {
  std::string title = APP.TITLE + " | " + r.val1 + r.unit1;
  if (!r.unit2.empty()) title += " / " + r.val2 + r.unit2;
  return title;
}

// One display: the value right-aligned at value_x, the unit and below it the mode.
void draw_display(int32_t value_font, int value_x, int value_y, const std::string& value,
                  int32_t unit_font, int unit_x, int unit_y, const std::string& unit,
                  const std::string& mode) {
  Screen& s = screen();
  s.select_font(value_font);
  const std::string shown = display_form(value);
  s.draw_text(value_x - s.text_width(shown), value_y, shown);
  s.select_font(unit_font);
  s.draw_text(unit_x, unit_y, unit);
  s.draw_text(unit_x, unit_y + s.font_height(unit_font), mode);
}

void draw_reading(const ShownReading& r, int64_t now_ms) {
  // A trend band that would be drawn as it is stays: only what is above it is new.
  const bool band_kept = trend_band_kept(now_ms);
  if (band_kept) {
    screen().clear_area(0, 0, screen().width(), bench_view().bands.band_top);
  } else {
    screen().clear();
  }
  draw_display(FNT.VAL1FONT, FNT.VAL1X, FNT.VAL1Y, r.val1, FNT.UNIT1FONT, FNT.UNIT1X, FNT.UNIT1Y,
               r.unit1, r.mode1);
  draw_display(FNT.VAL2FONT, FNT.VAL2X, FNT.VAL2Y, r.val2, FNT.UNIT2FONT, FNT.UNIT2X, FNT.UNIT2Y,
               r.unit2, r.mode2);
  draw_bench_extras(now_ms, band_kept);
  screen().present();
}

}  // namespace

void SCREENUPDATE(int16_t flag) {
  if (APP.ROWS != 0) {
    screen().title(window_title({APP.VAL1, APP.UNIT1, APP.MODE1, APP.VAL2, APP.UNIT2, APP.MODE2}));
    table_row();
  } else if (!(bench_view().held && flag != 0)) {
    // Held, a new reading changes nothing on the window: only the logs take it.
    const int64_t now_ms = platform::clock().monotonic_ms();
    const ShownReading shown = shown_reading();
    screen().title(window_title(shown) + bench_title_suffix(now_ms));
    draw_reading(shown, now_ms);
  }
  if ((flag & APP.LOGGING) != 0) write_log_records();
}

}  // namespace dialwise
