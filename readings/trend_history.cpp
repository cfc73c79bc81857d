// Slots of span / columns milliseconds, aligned to multiples of their length so that
// the same reading always falls into the same slot.
#include "readings/trend_history.h"

#include <algorithm>

namespace dialwise {
namespace {

int64_t slot_length(int64_t span_ms, int columns) {
  const int64_t n = std::max(1, columns);
  return std::max<int64_t>(1, (span_ms + n - 1) / n);
}

// The start of the slot that holds t (floor, also for times before 0).
int64_t slot_start(int64_t t, int64_t length) {
  int64_t start = (t / length) * length;
  if (start > t) start -= length;
  return start;
}

}  // namespace

TrendHistory::TrendHistory(int64_t span_ms, int columns)
    : span_ms_(span_ms), columns_(std::max(1, columns)), slot_ms_(slot_length(span_ms, columns)) {}

void TrendHistory::merge(const TrendSlot& slot) {
  const int64_t start = slot_start(slot.start_ms, slot_ms_);
  if (slots_.empty() || slots_.back().start_ms < start) {
    TrendSlot fresh = slot;
    fresh.start_ms = start;
    slots_.push_back(fresh);
    forget_old();
    return;
  }
  TrendSlot& last = slots_.back();  // the newest slot takes late and equal times alike
  if (slot.has_value) {
    last.low = last.has_value ? std::min(last.low, slot.low) : slot.low;
    last.high = last.has_value ? std::max(last.high, slot.high) : slot.high;
    last.last = slot.last;  // slots merge in time order: this one is newer
    last.has_value = true;
  }
  last.overload = last.overload || slot.overload;
}

void TrendHistory::forget_old() {
  const int64_t newest = slots_.back().start_ms;
  while (!slots_.empty() && (slots_.front().start_ms + span_ms_ <= newest ||
                             slots_.size() > static_cast<size_t>(columns_))) {
    slots_.pop_front();
  }
}

void TrendHistory::add(int64_t t_ms, std::optional<double> value) {
  TrendSlot slot;
  slot.start_ms = t_ms;
  if (value) {
    slot.has_value = true;
    slot.low = slot.high = slot.last = *value;
  } else {
    slot.overload = true;
  }
  merge(slot);
}

void TrendHistory::set_columns(int columns) {
  columns = std::max(1, columns);
  if (columns == columns_) return;
  std::deque<TrendSlot> kept;
  kept.swap(slots_);
  columns_ = columns;
  slot_ms_ = slot_length(span_ms_, columns_);
  for (const TrendSlot& slot : kept) merge(slot);
}

}  // namespace dialwise
