// The ring: slot (sequence - 1) mod capacity holds a reading; the oldest and newest
// sequence numbers say which slots hold this history's readings.
#include "readings/reading_history.h"

#include "base/program_state.h"
#include "readings/reading_run.h"

namespace dialwise {
namespace {

// Records recent readings in a ring addressed by sequence number. add copies a reading, its
// quality, the run's statistics and an active band's judgement into one slot; find leads from a
// number back to that slot, and display_of rebuilds a display from the stored texts. The run and
// the band must have taken the reading in before add is called, since add only copies their
// present state.
ReadingHistory g_history;
const StateReset g_reset([] { g_history.clear(); });

void keep(HistoryDisplay& out, const DisplayReading& d) {
  out.text.set(d.text);
  out.unit.set(d.unit);
  out.base_unit.set(d.base_unit);
  out.prefix.set(d.prefix);
  out.mode.set(d.mode);
  out.present = d.present;
  out.overload = d.overload;
  out.has_value = d.value.has_value();
  // A missing value is stored as 0; has_value tells it from a measured 0.
  out.value = d.value.value_or(0);
}

}  // namespace

// At least one slot, because the capacity is the divisor of the slot index.
ReadingHistory::ReadingHistory(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void ReadingHistory::clear() {
  oldest_ = newest_ = 0;
  // The block stays: its memory is the history's for the program's life.
}

void ReadingHistory::add(const Reading& reading, ReadingQuality state, const ReadingRun& run,
                         const AlarmBand* band) {
  if (reading.sequence == 0) return;
  if (slots_.empty()) slots_.resize(capacity_);
  // A repeated or skipped number also starts again, because find relies on an unbroken range from
  // oldest_ to newest_.
  if (newest_ == 0 || reading.sequence != newest_ + 1) {
    oldest_ = newest_ = reading.sequence;  // a new start
  } else {
    newest_ = reading.sequence;
    // With capacity 3, oldest 1 and newest 4 the range would be 4 long, so oldest becomes 2;
    // reading 4 then takes slot 0, where reading 1 was.
    if (newest_ - oldest_ + 1 > capacity_) oldest_ = newest_ - capacity_ + 1;
  }
  HistoryEntry& e = slots_[(reading.sequence - 1) % capacity_];
  // Wipes the overwritten reading, whose alarm would otherwise remain when no band is active now.
  e = HistoryEntry();
  e.sequence = reading.sequence;
  e.arrived_ms = reading.arrived_ms;
  e.arrived_wall = reading.arrived_wall;
  e.state = state;
  keep(e.primary, reading.primary);
  keep(e.secondary, reading.secondary);
  const RunStatistics& st = run.statistics();
  e.statistics.unit.set(run.unit());
  e.statistics.mode.set(run.mode());
  e.statistics.count = st.count();
  e.statistics.overloads = st.overloads();
  e.statistics.minimum = st.minimum();
  e.statistics.maximum = st.maximum();
  e.statistics.mean = st.mean();
  e.statistics.standard_deviation = st.standard_deviation();
  if (band != nullptr && band->active()) {
    e.alarm.active = true;
    e.alarm.alarm = band->alarm();
    e.alarm.low = band->low();
    e.alarm.high = band->high();
    e.alarm.unit.set(band->unit());
    e.alarm.crossings = band->crossings();
    e.alarm.outside_ms = band->outside_ms(reading.arrived_ms);
  }
}

const HistoryEntry* ReadingHistory::find(uint64_t sequence) const {
  // This check comes before the indexing: until the first add, slots_ is empty.
  if (newest_ == 0 || sequence < oldest_ || sequence > newest_) return nullptr;
  const HistoryEntry& e = slots_[(sequence - 1) % capacity_];
  // The pointer leads into the ring, so a later add can replace what it shows.
  return e.sequence == sequence ? &e : nullptr;
}

DisplayReading display_of(const HistoryDisplay& d) {
  DisplayReading out;
  out.text = d.text.str();
  out.unit = d.unit.str();
  out.base_unit = d.base_unit.str();
  out.prefix = d.prefix.str();
  out.mode = d.mode.str();
  out.present = d.present;
  out.overload = d.overload;
  if (d.has_value) out.value = d.value;
  return out;
}

ReadingHistory& reading_history() { return g_history; }

}  // namespace dialwise
