// The extras drawn through the screen facility: rectangles for the band's grid and
// trace, the small monospace font for its labels and the statistics line, and one
// palette entry for the dimming. The digits are green (entry 2); a stale reading
// turns that entry to a third of its brightness, so digits, units and modes dim at
// once without a different drawing.
#include "screen/presentation/extras_drawing.h"

#include <algorithm>

#include "base/app_state.h"
#include "base/title_marks.h"
#include "logs/reading_logs.h"
#include "readings/engineering.h"
#include "readings/limits.h"
#include "readings/shown_value.h"
#include "screen/presentation/extras_texts.h"
#include "screen/presentation/layout.h"
#include "screen/presentation/trend_plot.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/screen.h"

namespace dialwise {
namespace {

// How often the trend's trace moves at most.
constexpr int64_t kTrendStepMs = 500;

constexpr int kGridColour = kDarkGrey;
constexpr int kTraceColour = kBrightGreen;
constexpr int kDimGreen[] = {0, 57, 0};  // the digits' green at about a third

void draw_statistics_line(Screen& s, const ExtrasView& v, int64_t now_ms) {
  const ExtrasBands& b = v.bands;
  s.color(kGreen, kBlack);
  const std::string line = v.held
                               ? v.held_statistics
                               : statistics_line(reading_run().statistics(), reading_run().unit());
  // With limits set, the crossings and the time outside them follow on the line.
  const std::string with_alarms =
      alarm_band().active() ? line + "  " + alarm_statistics_text(alarm_band(), now_ms) : line;
  s.draw_text(b.label_size / 2, b.stats_top + (b.stats_height - b.label_size) / 2, with_alarms);
}

bool trend_shown(const ExtrasView& v) { return v.trend && v.bands.band_height > 0; }
bool help_shown(const ExtrasView& v, int64_t now_ms) {
  return v.help_until_ms >= 0 && now_ms < v.help_until_ms;
}

// The trace moves in steps of half a second (a slot, when slots are longer) and shows
// only the slots complete at its step, so between steps the band stays as it is and a
// reading costs the window no more than its digits. Returns a slot boundary.
int64_t trace_shown_to(const TrendHistory& history, int64_t now_ms) {
  const int64_t slot_ms = std::max<int64_t>(1, history.slot_ms());
  const int64_t step_ms = (kTrendStepMs + slot_ms - 1) / slot_ms * slot_ms;
  return now_ms / step_ms * step_ms;
}

BandPicture band_picture(const ExtrasView& v, int64_t now_ms) {
  const ReadingRun& run = reading_run();
  return {screen().surface_handle(),
          v.bands,
          v.label_font,
          v.span,
          trace_shown_to(run.trend(v.span), now_ms),
          run.run_number()};
}

// The band's scale and labels are those of the run when the band is drawn, so they
// follow a new minimum or maximum at the trace's next step.
void draw_trend_band(Screen& s, const ExtrasView& v, int64_t now_ms) {
  const ExtrasBands& b = v.bands;
  const ReadingRun& run = reading_run();
  const int pad = std::max(2, b.label_size / 3);
  const int plot_top = b.band_top + pad;
  const int plot_height = b.band_height - 2 * pad;
  const int plot_width = b.plot_right - b.plot_left;
  if (plot_height < 2 || plot_width < 2) return;

  // Grid: five rows of value, seven columns of time.
  s.color(kGridColour, kBlack);
  for (int i = 0; i <= 4; ++i)
    s.fill_rect(b.plot_left, plot_top + i * (plot_height - 1) / 4, plot_width, 1);
  for (int i = 0; i <= 6; ++i)
    s.fill_rect(b.plot_left + i * (plot_width - 1) / 6, plot_top, 1, plot_height);

  // The labels at the left: the run's maximum at the top, its minimum at the bottom,
  // the span between them.
  s.color(kLightGrey, kBlack);
  const int64_t span_ms = kTrendSpansMs[v.span];
  const int label_right = b.plot_left - pad;
  auto right_aligned = [&](int y, const std::string& text) {
    s.draw_text(label_right - s.text_width(text), y, text);
  };
  right_aligned(plot_top + (plot_height - b.label_size) / 2, span_text(span_ms));
  const RunStatistics& stats = run.statistics();
  if (stats.count() == 0 || run.started_ms() < 0) return;
  right_aligned(plot_top, engineering_text(stats.maximum(), run.unit()));
  right_aligned(plot_top + plot_height - b.label_size,
                engineering_text(stats.minimum(), run.unit()));

  // The trace: the span up to its step, or since the run began when that is shorter.
  const TrendHistory& history = run.trend(v.span);
  const int64_t slot_ms = history.slot_ms();
  const int64_t shown_to_ms = trace_shown_to(history, now_ms);
  const int64_t from_ms = std::max(shown_to_ms - span_ms, run.started_ms());
  s.color(kTraceColour, kBlack);
  for (const PlotSpan& span :
       trace_spans(history.slots(), slot_ms, from_ms, shown_to_ms - 1, plot_width, plot_height,
                   plot_range(stats.minimum(), stats.maximum()))) {
    s.fill_rect(b.plot_left + span.x, plot_top + span.top, 1, span.bottom - span.top + 1);
  }
}

void draw_hold_marker(Screen& s, const ExtrasView& v) {
  s.color(kYellow, kBlack);
  s.draw_text(v.bands.label_size / 2, v.bands.label_size / 2, kHoldMarker);
}

// The meter's own reading at the top right while the digits show a scaled or
// relative value, the latter marked REL: both values on the window, named apart.
std::string derived_marker(const DisplayReading& raw) {
  const bool zeroed = zero_applies(raw);
  if (!zeroed && !scale_applies(raw)) return {};
  return std::string(zeroed ? "REL  " : "") + "meter " + raw.text + " " + raw.unit;
}

void draw_derived_marker(Screen& s, const ExtrasView& v, const std::string& marker) {
  s.color(kYellow, kBlack);
  s.draw_text(s.width() - v.bands.label_size / 2 - s.text_width(marker), v.bands.label_size / 2,
              marker);
}

void draw_key_help(Screen& s, const ExtrasView& v) {
  const std::vector<std::string>& lines = key_help_lines();
  const int size = v.bands.label_size;
  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, s.text_width(line));
  const int box_width = text_width + 2 * size;
  const int box_height = static_cast<int>(lines.size()) * size + 2 * size;
  const int left = (s.width() - box_width) / 2;
  const int top = (s.height() - box_height) / 2;
  s.color(kBlack, kBlack);
  s.fill_rect(left, top, box_width, box_height);
  s.color(kLightGrey, kBlack);
  s.fill_rect(left, top, box_width, 1);
  s.fill_rect(left, top + box_height - 1, box_width, 1);
  s.fill_rect(left, top, 1, box_height);
  s.fill_rect(left + box_width - 1, top, 1, box_height);
  s.color(kWhite, kBlack);
  for (size_t i = 0; i < lines.size(); ++i) {
    s.draw_text(left + size, top + size + static_cast<int>(i) * size, lines[i]);
  }
}

// Dims the green of this surface, or gives it back, when that changes.
void follow_staleness(Screen& s, ExtrasView& v, bool stale) {
  const int32_t surface = s.surface_handle();
  if (stale && v.dimmed_surface != surface) {
    s.palette_entry(kGreen, kDimGreen[0], kDimGreen[1], kDimGreen[2]);
    v.dimmed_surface = surface;
  } else if (!stale && v.dimmed_surface == surface && surface != 0) {
    const Rgb green = kPalette16[kGreen];
    s.palette_entry(kGreen, green.r, green.g, green.b);
    v.dimmed_surface = 0;
  }
  v.shown_stale = stale;
}

}  // namespace

const Reading& shown_reading() {
  if (extras_view().held) return extras_view().held_reading;
  return reading_run().last();
}

std::string extras_title_suffix(int64_t now_ms) {
  std::string suffix;
  if (reading_run().stale(now_ms)) suffix += " (no data)";
  if (extras_view().held) suffix += " (hold)";
  suffix += title_marks_text();
  if (logs_failing()) suffix += " (log failing)";
  return suffix;
}

void load_label_font_if_needed(bool needed_now) {
  ExtrasView& v = extras_view();
  if (v.label_font != 0 || !needed_now) return;
  v.label_font = load_monospace_font(v.bands.label_size);
}

bool trend_band_kept(int64_t now_ms) {
  const ExtrasView& v = extras_view();
  return trend_shown(v) && !help_shown(v, now_ms) && v.band_on_surface == band_picture(v, now_ms);
}

void draw_extras(int64_t now_ms, bool band_kept) {
  Screen& s = screen();
  ExtrasView& v = extras_view();
  const bool help = help_shown(v, now_ms);
  const bool statistics = v.statistics && v.bands.stats_height > 0;
  const bool trend = trend_shown(v);
  const std::string marker = derived_marker(shown_reading().primary);
  const bool any_text = statistics || trend || v.held || help || !marker.empty();
  load_label_font_if_needed(any_text);
  if (!band_kept) v.band_on_surface.reset();
  if (any_text && v.label_font != 0) {
    s.select_font(v.label_font);
    if (statistics) draw_statistics_line(s, v, now_ms);
    if (trend && !band_kept) {
      draw_trend_band(s, v, now_ms);
      v.band_on_surface = band_picture(v, now_ms);
    }
    if (v.held) draw_hold_marker(s, v);
    if (!marker.empty()) draw_derived_marker(s, v, marker);
    if (help) {
      draw_key_help(s, v);
      v.band_on_surface.reset();  // the box lies over the band
    }
    s.color(kGreen, kBlack);  // the reading's colours, as the layout set them
  }
  follow_staleness(s, v, reading_run().stale(now_ms));
}

}  // namespace dialwise
