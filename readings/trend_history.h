// The trend's history over one span (10 s, 2 min, ...): the span cut into as many
// time slots as the trend band has pixel columns, each slot keeping the lowest and
// highest value that fell into it and whether an overload did. So the history never
// holds more points than the band can show, however fast the readings come.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace dialwise {

struct TrendSlot {
  int64_t start_ms = 0;  // the slot covers [start_ms, start_ms + slot_ms)
  bool has_value = false;
  double low = 0;
  double high = 0;
  bool overload = false;  // an overload fell into the slot: the trace has a gap here
  double last = 0;        // the newest value in the slot: what holds until the next
  bool operator==(const TrendSlot&) const = default;
};

class TrendHistory {
 public:
  TrendHistory(int64_t span_ms, int columns);

  // A reading at time t_ms (monotonic): a value, or nothing for an overload.
  // Times must not go backwards; a reading older than the newest slot joins it.
  void add(int64_t t_ms, std::optional<double> value);
  // Another column count: the slots are cut anew and what was kept is merged into
  // them, so nothing is lost but detail.
  void set_columns(int columns);
  void clear() { slots_.clear(); }

  int64_t span_ms() const { return span_ms_; }
  int columns() const { return columns_; }
  int64_t slot_ms() const { return slot_ms_; }
  // Oldest first; at most columns() slots, none older than a span before the newest.
  const std::deque<TrendSlot>& slots() const { return slots_; }

 private:
  void merge(const TrendSlot& slot);
  void forget_old();

  int64_t span_ms_;
  int columns_;
  int64_t slot_ms_;
  std::deque<TrendSlot> slots_;
};

}  // namespace dialwise
