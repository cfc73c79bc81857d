// The limits of the primary reading and the alarm they raise: a band with an optional
// low and high end, judged on every reading as the window shows it (after a zero or
// a scale). Above the high end, or an overload, is HIGH; below the low end is LOW;
// the ends themselves are inside. The band holds for the unit it was set in (the
// reading's when set from it, else the first one judged): a reading in another unit
// raises no alarm. It counts the crossings out of the band and the time spent
// outside it. One band per program, reset with the rest of the program's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dialwise {

enum class Alarm { kNone, kLow, kHigh };

// "high", "low", "none": the alarm as other programs read it.
const char* alarm_name(Alarm alarm);

// What the primary display shows, as the band judges it.
struct JudgedValue {
  std::optional<double> value;  // base units; none for an overload or no number
  bool overload = false;
  std::string unit;  // base unit, no prefix
};

class AlarmBand {
 public:
  // The ends, in base units. Setting one end past the other clears the other, so
  // the band is never empty. `unit` binds the band; empty leaves it as it is.
  void set_low(double value, const std::string& unit);
  void set_high(double value, const std::string& unit);
  // No limits: no alarm, and the crossings and time outside start again.
  void clear();
  std::optional<double> low() const { return low_; }
  std::optional<double> high() const { return high_; }
  bool active() const { return low_.has_value() || high_.has_value(); }
  const std::string& unit() const { return unit_; }

  // A reading at now_ms. True when it crossed out of the band (into LOW or HIGH from
  // anything else): the moment for the bell. A reading with no number and no
  // overload changes nothing.
  bool judge(const JudgedValue& shown, int64_t now_ms);

  Alarm alarm() const { return alarm_; }
  int64_t crossings() const { return crossings_; }
  // How long readings were outside the band, up to now_ms while they still are.
  int64_t outside_ms(int64_t now_ms) const;
  // The crossings and the time outside start again (the user's reset); the alarm
  // itself stays as the last reading left it.
  void reset_counts(int64_t now_ms);

 private:
  void enter(Alarm alarm, int64_t now_ms);

  std::optional<double> low_;
  std::optional<double> high_;
  std::string unit_;
  Alarm alarm_ = Alarm::kNone;
  int64_t crossings_ = 0;
  int64_t outside_before_ms_ = 0;  // finished stretches outside
  int64_t outside_since_ms_ = 0;   // meaningful while alarm_ is not kNone
};

// The program's band.
AlarmBand& alarm_band();

// "alarms 2  outside 0:03:07" for the statistics line.
std::string alarm_statistics_text(const AlarmBand& band, int64_t now_ms);

}  // namespace dialwise
