// The program's run of readings. Only the primary display is followed: a reading
// whose primary field holds no number and no overload counts as a reading (the logs
// and the page have it) but adds nothing to the statistics or the trend.
#include "readings/reading_run.h"

#include "base/program_state.h"
#include "readings/shown_value.h"

namespace dialwise {
namespace {

ReadingRun g_run;
const StateReset g_reset([] { g_run = ReadingRun(); });

}  // namespace

ReadingRun::ReadingRun()
    : trends_{TrendHistory(kTrendSpansMs[0], kDefaultTrendColumns),
              TrendHistory(kTrendSpansMs[1], kDefaultTrendColumns),
              TrendHistory(kTrendSpansMs[2], kDefaultTrendColumns),
              TrendHistory(kTrendSpansMs[3], kDefaultTrendColumns)} {}

void ReadingRun::start(int64_t now_ms) {
  silence_from_ms_ = now_ms;
  watching_ = true;
}

void ReadingRun::reset() {
  statistics_.clear();
  for (TrendHistory& trend : trends_) trend.clear();
  run_open_ = false;
  started_ms_ = -1;
  ++run_number_;
}

void ReadingRun::follow_run(const DisplayReading& primary, int64_t now_ms) {
  // Another unit or mode is another quantity: its numbers do not mix with these.
  if (run_open_ && primary.base_unit == unit_ && primary.mode == mode_) return;
  reset();
  unit_ = primary.base_unit;
  mode_ = primary.mode;
  run_open_ = true;
  started_ms_ = now_ms;
}

void ReadingRun::take(const Reading& reading) {
  last_ = reading;
  // The statistics and the trend follow what the window shows: scaled, relative.
  follow_zero(reading.primary);
  const DisplayReading primary = shown_display(reading.primary);
  const int64_t now_ms = reading.arrived_ms;
  silence_from_ms_ = now_ms;
  if (primary.overload) {
    follow_run(primary, now_ms);
    statistics_.add_overload();
    for (TrendHistory& trend : trends_) trend.add(now_ms, std::nullopt);
  } else if (primary.value) {
    follow_run(primary, now_ms);
    statistics_.add(*primary.value);
    for (TrendHistory& trend : trends_) trend.add(now_ms, primary.value);
  }
}

void ReadingRun::set_trend_columns(int columns) {
  for (TrendHistory& trend : trends_) trend.set_columns(columns);
}

bool ReadingRun::stale(int64_t now_ms) const {
  return watching_ && (!link_up_ || now_ms - silence_from_ms_ >= kStaleAfterMs);
}

ReadingRun& reading_run() { return g_run; }

}  // namespace dialwise
