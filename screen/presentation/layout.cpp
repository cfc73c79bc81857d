// RESIZE: a new surface at the window's size, the four fonts and eight positions of
// the layout that suits its shape, then a redraw of the current reading.
#include "screen/presentation/layout.h"

#include <string>
#include <utility>

#include "base/app_state.h"
#include "platform/services.h"
#include "readings/reading_run.h"
#include "screen/presentation/extras_drawing.h"
#include "screen/presentation/extras_layout.h"
#include "screen/presentation/extras_view.h"
#include "screen/presentation/layout_math.h"
#include "screen/presentation/reading_display.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/screen.h"

namespace dialwise {
namespace {

// The window can be made lower than a line of text; the surface never is.
constexpr int kMinimumSurfaceHeight = 22;

std::string digit_font_path() { return APP.PATH + "unit.ttf"; }

std::string monospace_font_path() {
  return platform::process().environment("SYSTEMROOT").value_or("") + "\\fonts\\lucon.ttf";
}

int32_t load_digit_font(int size) { return screen().load_font(digit_font_path(), size); }

// Where each layout font lives in FNT and where its height goes, in LayoutFont order.
constexpr int32_t FONTTYPE::*kHandleOf[] = {&FONTTYPE::VAL1FONT, &FONTTYPE::UNIT1FONT,
                                            &FONTTYPE::VAL2FONT, &FONTTYPE::UNIT2FONT};
constexpr int FontHeights::*kHeightOf[] = {&FontHeights::val1, &FontHeights::unit1,
                                           &FontHeights::val2, &FontHeights::unit2};
// Each position of the layout and its field in FNT.
constexpr std::pair<int16_t TextPositions::*, int16_t FONTTYPE::*> kPositionFields[] = {
    {&TextPositions::VAL1X, &FONTTYPE::VAL1X},   {&TextPositions::VAL1Y, &FONTTYPE::VAL1Y},
    {&TextPositions::UNIT1X, &FONTTYPE::UNIT1X}, {&TextPositions::UNIT1Y, &FONTTYPE::UNIT1Y},
    {&TextPositions::VAL2X, &FONTTYPE::VAL2X},   {&TextPositions::VAL2Y, &FONTTYPE::VAL2Y},
    {&TextPositions::UNIT2X, &FONTTYPE::UNIT2X}, {&TextPositions::UNIT2Y, &FONTTYPE::UNIT2Y},
};

// Heights as the position steps measure them: a font that failed to load is
// reported at each measurement and counts as 0.
FontHeights measure_heights(LayoutKind kind) {
  FontHeights h;
  for (LayoutFont font : height_measurements(kind)) {
    const auto i = static_cast<size_t>(font);
    h.*kHeightOf[i] = screen().font_height(FNT.*kHandleOf[i]);
  }
  return h;
}

}  // namespace

// The system's monospace font where the Windows path names it; otherwise whatever
// the window system calls its monospace font (fontconfig's "monospace" on a Linux
// desktop). A size below 1 has already been reported by the first load and is not
// tried twice.
int32_t load_monospace_font(int size) {
  int32_t handle = screen().load_font(monospace_font_path(), size);
  if (handle != 0 || size < 1) return handle;
  const std::string matched = screen().monospace_font_file();
  if (!matched.empty()) handle = screen().load_font(matched, size);
  return handle;
}

void RESIZE() {
  if (APP.ROWS != 0) return;
  Screen& s = screen();

  const int width = s.client_width();
  const int reported_height = s.client_height();
  const int height =
      reported_height > kMinimumSurfaceHeight ? reported_height : kMinimumSurfaceHeight;
  // A window with no width (a minimised or collapsed one may report it) can't make a
  // surface: keep the one we have with its layout until a usable size comes.
  if (width < 1) return;

  const int32_t previous_surface = s.surface_handle();
  s.new_surface(width, height);
  wait_until_ready();
  s.sleep(0.05);
  if (previous_surface != 0) s.free_surface(previous_surface);

  s.color(kGreen, kBlack);
  s.clear();
  extras_view().band_on_surface.reset();

  // The extras that are on take the bottom of the window; the digits are laid out
  // by the same rules in what is left (all of it when they are off).
  ExtrasView& view = extras_view();
  view.bands = extras_bands(width, height, view.statistics, view.trend);
  reading_run().set_trend_columns(view.bands.plot_right - view.bands.plot_left);
  const int digits_height = view.bands.digits_height;

  const LayoutKind kind = layout_for(aspect_ratio(width, digits_height));
  const FontSizes sizes = font_sizes(kind, width, digits_height);
  const FONTTYPE previous_fonts = FNT;
  FNT.VAL1FONT = load_digit_font(sizes.val1);
  FNT.UNIT1FONT = load_monospace_font(sizes.unit1);
  FNT.VAL2FONT = load_digit_font(sizes.val2);
  FNT.UNIT2FONT = load_monospace_font(sizes.unit2);
  // The new fonts are in place; nothing draws with the old ones any more.
  for (int32_t old : {previous_fonts.VAL1FONT, previous_fonts.UNIT1FONT, previous_fonts.VAL2FONT,
                      previous_fonts.UNIT2FONT}) {
    if (old != 0) s.free_font(old);
  }

  const TextPositions p = text_positions(kind, width, digits_height, measure_heights(kind));
  for (const auto& [position, field] : kPositionFields) FNT.*field = p.*position;

  // The extras' small font goes with the layout it was sized for.
  if (view.label_font != 0) s.free_font(view.label_font);
  view.label_font = 0;
  load_label_font_if_needed(view.statistics || view.trend);

  SCREENUPDATE(0);
}

}  // namespace dialwise
