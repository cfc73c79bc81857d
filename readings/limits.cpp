// The band and its alarm.
#include "readings/limits.h"

#include <cstdio>

#include "base/program_state.h"

namespace dialwise {
namespace {

// Judges readings against an optional low and high end and keeps the resulting alarm, the number
// of crossings and the time spent outside. judge picks the alarm for one reading and passes it to
// enter, which closes or opens a stretch outside. outside_ms adds a stretch still open to the
// finished ones. Times come from the caller, so they must all be of one clock.
AlarmBand g_band;
const StateReset g_reset([] { g_band = AlarmBand(); });

}  // namespace

const char* alarm_name(Alarm alarm) {
  switch (alarm) {
    case Alarm::kHigh:
      return "high";
    case Alarm::kLow:
      return "low";
    case Alarm::kNone:
      break;
  }
  return "none";
}

void AlarmBand::set_low(double value, const std::string& unit) {
  low_ = value;
  // Equal ends are kept: with high 5, setting low 5 leaves a band holding just the value 5.
  if (high_ && *high_ < value) high_.reset();
  if (!unit.empty()) unit_ = unit;
}

void AlarmBand::set_high(double value, const std::string& unit) {
  high_ = value;
  if (low_ && *low_ > value) low_.reset();
  if (!unit.empty()) unit_ = unit;
}

void AlarmBand::clear() { *this = AlarmBand(); }

void AlarmBand::enter(Alarm alarm, int64_t now_ms) {
  if (alarm == alarm_) return;
  // Going straight from LOW to HIGH closes one stretch and opens the next at the same now_ms, so
  // no time is lost or counted twice.
  if (alarm_ != Alarm::kNone) outside_before_ms_ += now_ms - outside_since_ms_;
  if (alarm != Alarm::kNone) {
    outside_since_ms_ = now_ms;
    ++crossings_;
  }
  alarm_ = alarm;
}

bool AlarmBand::judge(const JudgedValue& shown, int64_t now_ms) {
  if (!active()) return false;
  if (!shown.overload && !shown.value) return false;
  if (unit_.empty()) unit_ = shown.unit;
  Alarm now = Alarm::kNone;
  // A reading in another unit leaves now at kNone, which ends any stretch that was open.
  if (shown.unit == unit_) {
    // Overload is tested first because such a reading may carry no value to dereference.
    if (shown.overload || (high_ && *shown.value > *high_)) {
      now = Alarm::kHigh;
    } else if (low_ && *shown.value < *low_) {
      now = Alarm::kLow;
    }
  }
  const int64_t before = crossings_;
  enter(now, now_ms);
  return crossings_ != before;
}

int64_t AlarmBand::outside_ms(int64_t now_ms) const {
  if (alarm_ == Alarm::kNone) return outside_before_ms_;
  return outside_before_ms_ + (now_ms - outside_since_ms_);
}

void AlarmBand::reset_counts(int64_t now_ms) {
  crossings_ = 0;
  outside_before_ms_ = 0;
  // A stretch still open is counted from the reset on.
  outside_since_ms_ = now_ms;
}

AlarmBand& alarm_band() { return g_band; }

std::string alarm_statistics_text(const AlarmBand& band, int64_t now_ms) {
  const int64_t seconds = band.outside_ms(now_ms) / 1000;
  char time[32];
  std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return "alarms " + std::to_string(band.crossings()) + "  outside " + time;
}

}  // namespace dialwise
