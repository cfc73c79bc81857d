// What the graphic window shows besides the reading, and the user's keys for it: the
// statistics line, the trend band and its span, HOLD, the key help for 5 seconds, and
// the dimmed digits of a stale reading. With none of these on, the window shows the
// reading alone, drawn by the same calls as without the extras. Table mode has none
// of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/reading.h"
#include "readings/reading_run.h"
#include "screen/presentation/extras_layout.h"

namespace dialwise {

// What decides how the trend band looks: a frame that would draw the same band
// leaves the one on the surface as it is.
struct BandPicture {
  int32_t surface = 0;
  ExtrasBands bands;
  int32_t label_font = 0;
  size_t span = 0;
  int64_t shown_to_ms = 0;  // the trace's last moment
  uint64_t run_number = 0;
  bool operator==(const BandPicture&) const = default;
};

struct ExtrasView {
  bool statistics = false;
  bool trend = false;
  bool held = false;
  Reading held_reading;             // what H froze
  std::string held_statistics;      // and the statistics line of that moment, marked HOLD
  size_t span = kDefaultTrendSpan;  // index into kTrendSpansMs
  int64_t help_until_ms = -1;       // the key help shows until then; -1: not shown
  ExtrasBands bands;                // from the last layout
  int32_t label_font = 0;           // the extras' small monospace font; 0: none loaded
  int32_t dimmed_surface = 0;       // the surface whose green is dimmed now; 0: none
  bool shown_stale = false;         // whether the last frame showed a stale reading
  std::optional<BandPicture> band_on_surface;  // the trend band as the surface has it
};

// The program's view state (reset with the rest of the program's state).
ExtrasView& extras_view();

// How long the key help stays.
inline constexpr int64_t kKeyHelpMs = 5000;

// The keys' actions, graphic mode only (each does nothing in table mode).
void toggle_statistics();            // S: the digits' layout is rebuilt for the new height
void toggle_trend();                 // T: likewise
void reset_statistics();             // R: statistics, trend and alarm counts start again
void toggle_hold();                  // H
void show_key_help(int64_t now_ms);  // F1 or ?
void longer_span();                  // +
void shorter_span();                 // -

// Once a pass: redraws when the reading turned stale or fresh, or the key help ran out.
void follow_extras_clock(int64_t now_ms);

// When follow_extras_clock next has something to redraw without a key or a reading:
// the key help running out, the reading turning stale. platform::kNeverDue when
// nothing is pending (table mode, or a stale reading with no help shown).
int64_t extras_clock_due_ms(int64_t now_ms);

}  // namespace dialwise
