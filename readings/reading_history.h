// The history of recent readings: a ring of the last kHistoryReadings readings, each
// with its sequence number, arrival (monotonic and calendar), the state it came with
// and the run's statistics just after it. Its memory is fixed: one block of
// capacity x sizeof(HistoryEntry) bytes, taken at the first reading and never grown;
// texts are kept in fixed fields (a longer text, which no meter sends, is cut).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/local_time.h"
#include "base/reading.h"
#include "readings/limits.h"
#include "readings/reading_quality.h"

namespace dialwise {

class ReadingRun;

inline constexpr size_t kHistoryReadings = 10'000;

// A text of at most N - 1 bytes, kept in place.
template <size_t N>
class ShortText {
 public:
  void set(std::string_view text) {
    size_ = static_cast<uint8_t>(text.size() < N ? text.size() : N - 1);
    text.copy(bytes_.data(), size_);
  }
  std::string str() const { return std::string(bytes_.data(), size_); }
  bool operator==(const ShortText&) const = default;

 private:
  uint8_t size_ = 0;
  std::array<char, N - 1> bytes_{};
  static_assert(N <= 256);
};

struct HistoryDisplay {
  ShortText<24> text;  // as shown: "+1.2345", "+OL"
  ShortText<12> unit;  // prefix and unit, code page 437: "mV", "k" + ohm byte
  ShortText<12> base_unit;
  ShortText<4> prefix;
  ShortText<8> mode;
  bool present = false;
  bool overload = false;
  bool has_value = false;
  double value = 0;  // in base units, when has_value
};

struct HistoryStatistics {
  ShortText<12> unit;
  ShortText<8> mode;
  int64_t count = 0;
  int64_t overloads = 0;
  double minimum = 0, maximum = 0, mean = 0, standard_deviation = 0;
};

// The limits' judgement of a reading, as it stood just after it; only while limits
// are set.
struct HistoryAlarm {
  bool active = false;
  Alarm alarm = Alarm::kNone;
  std::optional<double> low, high;
  ShortText<12> unit;  // the band's base unit
  int64_t crossings = 0;
  int64_t outside_ms = 0;
};

struct HistoryEntry {
  uint64_t sequence = 0;  // 0: an empty slot
  int64_t arrived_ms = 0;
  WallTime arrived_wall;
  ReadingQuality state = ReadingQuality::fresh;
  HistoryDisplay primary;
  HistoryDisplay secondary;
  HistoryStatistics statistics;
  HistoryAlarm alarm;
};

class ReadingHistory {
 public:
  explicit ReadingHistory(size_t capacity = kHistoryReadings);

  // Keeps the reading (whose sequence number follows the last one's; another number
  // starts the history again) with its state, the run's statistics after it and,
  // while limits are set, the band's judgement of it.
  void add(const Reading& reading, ReadingQuality state, const ReadingRun& run,
           const AlarmBand* band = nullptr);
  void clear();

  size_t capacity() const { return capacity_; }
  size_t size() const { return newest_ == 0 ? 0 : static_cast<size_t>(newest_ - oldest_ + 1); }
  // Sequence numbers of the oldest and newest reading held; 0 when none is.
  uint64_t oldest() const { return oldest_; }
  uint64_t newest() const { return newest_; }
  // The reading with this sequence number, while it is held.
  const HistoryEntry* find(uint64_t sequence) const;
  // Bytes the ring takes once it holds its first reading.
  size_t memory_bytes() const { return capacity_ * sizeof(HistoryEntry); }

 private:
  size_t capacity_;
  std::vector<HistoryEntry> slots_;  // capacity_ entries once the first reading came
  uint64_t oldest_ = 0;
  uint64_t newest_ = 0;
};

// A display of an entry as a DisplayReading again (line-less).
DisplayReading display_of(const HistoryDisplay& d);

// The program's history (reset with the rest of its state).
ReadingHistory& reading_history();

}  // namespace dialwise
