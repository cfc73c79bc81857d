// The view state and the keys' actions. S and T change the height left for the
// digits, so they rebuild the layout (RESIZE); the others only redraw.
#include "screen/presentation/extras_view.h"

#include <algorithm>

#include "base/app_state.h"
#include "base/program_state.h"
#include "platform/services.h"
#include "platform/waiting.h"
#include "readings/reading_quality.h"
#include "readings/limits.h"
#include "screen/presentation/extras_texts.h"
#include "screen/presentation/layout.h"
#include "screen/presentation/reading_display.h"

namespace dialwise {
namespace {

ExtrasView g_view;
const StateReset g_reset([] { g_view = ExtrasView(); });

bool graphic_mode() { return APP.ROWS == 0; }

void redraw() { SCREENUPDATE(0); }  // graphic mode: title and frame, no log record

}  // namespace

ExtrasView& extras_view() { return g_view; }

void toggle_statistics() {
  if (!graphic_mode()) return;
  g_view.statistics = !g_view.statistics;
  RESIZE();
}

void toggle_trend() {
  if (!graphic_mode()) return;
  g_view.trend = !g_view.trend;
  RESIZE();
}

void reset_statistics() {
  if (!graphic_mode()) return;
  reading_run().reset();
  // The crossings and the time outside the limits are statistics too.
  alarm_band().reset_counts(platform::clock().monotonic_ms());
  redraw();
}

void toggle_hold() {
  if (!graphic_mode()) return;
  g_view.held = !g_view.held;
  set_display_held(g_view.held);  // every output tells the hold as a state
  if (g_view.held) {
    g_view.held_reading = reading_run().last();
    // The line goes with the digits it describes: frozen with them, and marked.
    g_view.held_statistics =
        statistics_line(reading_run().statistics(), reading_run().unit()) + "  HOLD";
  }
  redraw();
}

void show_key_help(int64_t now_ms) {
  if (!graphic_mode()) return;
  g_view.help_until_ms = now_ms + kKeyHelpMs;
  redraw();
}

void longer_span() {
  if (!graphic_mode() || g_view.span + 1 >= kTrendSpansMs.size()) return;
  ++g_view.span;
  if (g_view.trend) redraw();
}

void shorter_span() {
  if (!graphic_mode() || g_view.span == 0) return;
  --g_view.span;
  if (g_view.trend) redraw();
}

void follow_extras_clock(int64_t now_ms) {
  if (!graphic_mode()) return;
  bool changed = false;
  if (g_view.help_until_ms >= 0 && now_ms >= g_view.help_until_ms) {
    g_view.help_until_ms = -1;
    changed = true;
  }
  if (reading_run().stale(now_ms) != g_view.shown_stale) changed = true;
  if (changed) redraw();
}

int64_t extras_clock_due_ms(int64_t now_ms) {
  if (!graphic_mode()) return platform::kNeverDue;
  int64_t due = platform::kNeverDue;
  if (g_view.help_until_ms >= 0) due = g_view.help_until_ms;
  const ReadingRun& run = reading_run();
  // A fresh reading turns stale at its time; one that turned stale is fresh again only
  // with a reading, which wakes the loop by itself.
  if (!run.stale(now_ms))
    due = std::min(due, run.stale_from_ms());
  else if (!g_view.shown_stale)
    due = now_ms;
  return due;
}

}  // namespace dialwise
