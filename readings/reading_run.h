// The run of readings the program has taken: the statistics of the primary display
// and its trend over each span since the run began, how many readings came and when
// the last one did, and whether the reading on show is still fresh. A change of unit
// or mode starts a new run, as does the user's reset. One run per program, reset with
// the rest of the program's state.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/reading.h"
#include "readings/statistics.h"
#include "readings/trend_history.h"

namespace dialwise {

// The spans of the trend, shortest first: 10 s, 2 min, 10 min, 1 h.
inline constexpr std::array<int64_t, 4> kTrendSpansMs = {10'000, 120'000, 600'000, 3'600'000};
inline constexpr size_t kDefaultTrendSpan = 1;  // 2 minutes
// Without a reading for this long the reading on show is stale.
inline constexpr int64_t kStaleAfterMs = 3000;
// Columns of the trend before the window has told how wide its band is.
inline constexpr int kDefaultTrendColumns = 600;

class ReadingRun {
 public:
  ReadingRun();

  // The main loop starts: silence is counted from now.
  void start(int64_t now_ms);
  // A reading arrived (at its own arrival time). Only its primary display makes the
  // statistics and the trend, as the window shows it (readings/shown_value.h).
  void take(const Reading& reading);
  // A reading came that waits to be taken (behind an error box): the meter is not
  // silent, so what is on show does not turn stale meanwhile.
  void hear(int64_t arrived_ms) { silence_from_ms_ = std::max(silence_from_ms_, arrived_ms); }
  // Statistics and trend start again (the user's reset).
  void reset();
  // The trend band's width in pixel columns: every span keeps at most that many slots.
  void set_trend_columns(int columns);

  // The meter's port hung up, or it is back.
  void link_lost() { link_up_ = false; }
  void link_back() { link_up_ = true; }
  bool link_up() const { return link_up_; }
  // No reading for kStaleAfterMs, or the port has hung up; never before start().
  bool stale(int64_t now_ms) const;
  // When the reading on show turns stale if no other comes (meaningful after start()).
  int64_t stale_from_ms() const { return silence_from_ms_ + kStaleAfterMs; }

  const RunStatistics& statistics() const { return statistics_; }
  const TrendHistory& trend(size_t span) const { return trends_[span]; }
  // What the run measures: unit without prefix and mode; empty before its first value.
  const std::string& unit() const { return unit_; }
  const std::string& mode() const { return mode_; }
  // When the run's first reading came (monotonic); -1 while it has none.
  int64_t started_ms() const { return started_ms_; }
  // Changes whenever the run is reset or a new one starts: what was drawn of the old
  // run is no longer the run's.
  uint64_t run_number() const { return run_number_; }

  // The last reading taken: all empty, with sequence number 0, before the first.
  const Reading& last() const { return last_; }
  // Readings since the program started: the sequence number of the last one.
  uint64_t readings() const { return last_.sequence; }

 private:
  void follow_run(const DisplayReading& primary, int64_t now_ms);

  RunStatistics statistics_;
  std::array<TrendHistory, kTrendSpansMs.size()> trends_;
  std::string unit_;
  std::string mode_;
  bool run_open_ = false;
  int64_t started_ms_ = -1;
  uint64_t run_number_ = 0;
  Reading last_;
  int64_t silence_from_ms_ = 0;
  bool watching_ = false;  // start() was called
  bool link_up_ = true;
};

// The program's run.
ReadingRun& reading_run();

}  // namespace dialwise
