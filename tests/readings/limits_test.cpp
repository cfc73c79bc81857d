// The band and its alarm: which side a reading is on, when it crossed, how long it
// stayed outside, and the unit the band holds for.
#include "readings/limits.h"

#include <gtest/gtest.h>

#include <vector>

namespace dialwise {
namespace {

JudgedValue volts(double v) { return {v, false, "V"}; }
JudgedValue overload() { return {std::nullopt, true, "V"}; }

TEST(AlarmBand, JudgesEachReadingAndCountsEachCrossingOnce) {
  AlarmBand band;
  band.set_low(3.0, "");
  band.set_high(4.2, "");
  const struct {
    JudgedValue shown;
    Alarm alarm;
    bool crossed;
  } steps[] = {
      {volts(3.5), Alarm::kNone, false},
      {volts(4.2), Alarm::kNone, false},  // the end is in
      {volts(4.21), Alarm::kHigh, true},
      {volts(5.0), Alarm::kHigh, false},
      {overload(), Alarm::kHigh, false},
      {volts(3.0), Alarm::kNone, false},
      {volts(2.99), Alarm::kLow, true},
      {volts(4.5), Alarm::kHigh, true},                   // straight across
      {{std::nullopt, false, "V"}, Alarm::kHigh, false},  // no number: nothing changes
      {overload(), Alarm::kHigh, false},
      {volts(3.1), Alarm::kNone, false},
      {overload(), Alarm::kHigh, true},
  };
  int64_t now = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(band.judge(steps[i].shown, now += 100), steps[i].crossed) << i;
    EXPECT_EQ(band.alarm(), steps[i].alarm) << i;
  }
  EXPECT_EQ(band.crossings(), 4);
}

TEST(AlarmBand, CountsTheTimeOutsideUpToNow) {
  AlarmBand band;
  band.set_high(1.0, "V");
  band.judge(volts(0.5), 1000);
  band.judge(volts(2.0), 2000);  // out at 2 s
  EXPECT_EQ(band.outside_ms(2500), 500);
  band.judge(volts(0.5), 5000);  // back at 5 s: 3 s outside
  EXPECT_EQ(band.outside_ms(9000), 3000);
  band.judge(volts(3.0), 10'000);
  EXPECT_EQ(band.outside_ms(10'250), 3250);
  EXPECT_EQ(alarm_statistics_text(band, 10'250), "alarms 2  outside 0:00:03");
  EXPECT_EQ(alarm_statistics_text(band, 10'000 + 3'723'000), "alarms 2  outside 1:02:06");
  band.reset_counts(20'000);
  EXPECT_EQ(band.alarm(), Alarm::kHigh);  // still outside, counted from the reset
  EXPECT_EQ(band.crossings(), 0);
  EXPECT_EQ(band.outside_ms(21'000), 1000);
}

TEST(AlarmBand, HoldsForTheUnitItWasSetIn) {
  AlarmBand band;
  band.set_high(1.0, "");  // from the command line: the first reading's unit
  EXPECT_TRUE(band.judge({2.0, false, "A"}, 1));
  EXPECT_EQ(band.unit(), "A");
  // Volts are another quantity: no alarm while the meter shows them.
  EXPECT_FALSE(band.judge(volts(2.0), 2));
  EXPECT_EQ(band.alarm(), Alarm::kNone);
  band.set_low(0.5, "V");  // from a reading: its unit
  EXPECT_TRUE(band.judge(volts(0.1), 3));
  EXPECT_EQ(band.alarm(), Alarm::kLow);
}

TEST(AlarmBand, AnEndSetPastTheOtherClearsTheOther) {
  AlarmBand band;
  band.set_low(3.0, "V");
  band.set_high(4.0, "V");
  band.set_high(2.0, "V");
  EXPECT_FALSE(band.low().has_value());
  band.set_low(5.0, "V");
  EXPECT_FALSE(band.high().has_value());
  EXPECT_TRUE(band.active());
  band.clear();
  EXPECT_FALSE(band.active());
  EXPECT_FALSE(band.judge(volts(100), 1));  // no limits: no alarm
  EXPECT_EQ(alarm_name(band.alarm()), std::string("none"));
}

}  // namespace
}  // namespace dialwise
