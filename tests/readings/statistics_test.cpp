// Statistics of the primary display over runs of readings: Welford's running form
// against the plain two-pass sums, range changes that keep the run, unit or mode
// changes that start a new one, overloads counted apart, and the user's reset.
#include "readings/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "readings/reading_run.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

// Mean and sample standard deviation the two-pass way.
struct Plain {
  double mean = 0;
  double deviation = 0;
};
// The mean has to be finished before the second loop, which measures each value's distance from
// it. An empty list would divide zero by zero and give a mean that is not a number, so each run
// passed in holds at least one value.
Plain plain(const std::vector<double>& values) {
  Plain p;
  for (double v : values) p.mean += v;
  p.mean /= static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - p.mean) * (v - p.mean);
  // The divisor is one less than the number of values: 1, 2, 3, 4 have mean 2.5 and squares
  // summing to 5, so the result is the root of 5/3, about 1.291. A single value would divide by
  // zero, hence the 0.
  p.deviation = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0;
  return p;
}

TEST(RunStatistics, WelfordAgreesWithTwoPassSumsEvenFarFromZero) {
  // Near 1e9 a square is about 1e18, where neighbouring doubles lie 128 apart, so differences of
  // 0.1 vanish from a sum of squares.
  const std::vector<std::vector<double>> runs = {
      {1.0},
      {1.0, 2.0, 3.0, 4.0},
      {230.12, 230.13, 230.11, 230.14, 230.12},
      {1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3},  // naive sums of squares lose this
      {-0.012345, 0.012345, 0.0},
  };
  for (const auto& values : runs) {
    RunStatistics s;
    for (double v : values) s.add(v);
    const Plain expected = plain(values);
    EXPECT_EQ(s.count(), static_cast<int64_t>(values.size()));
    EXPECT_DOUBLE_EQ(s.minimum(), *std::min_element(values.begin(), values.end()));
    EXPECT_DOUBLE_EQ(s.maximum(), *std::max_element(values.begin(), values.end()));
    // The margin grows with the mean: about 1e-6 at 1e9, a few steps of a double there. The last
    // run has mean 0, which leaves only the fixed 1e-18.
    EXPECT_NEAR(s.mean(), expected.mean, std::fabs(expected.mean) * 1e-15 + 1e-18);
    // The fixed 1e-12 is the whole margin for the run of one value, whose expected deviation is 0.
    EXPECT_NEAR(s.standard_deviation(), expected.deviation, expected.deviation * 1e-6 + 1e-12);
  }
  RunStatistics none;
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.standard_deviation(), 0);
}

// Lines of the primary display, and what the run holds after all of them.
struct RunCase {
  const char* name;
  std::vector<std::string> fields;
  int64_t count;
  int64_t overloads;
  // In the unit without its prefix: "+10.000E+3 OHMS" is expected as 10000.
  double minimum, maximum, mean;
  std::string unit, mode;
};

TEST(ReadingRun, RangeChangesKeepTheRunUnitAndModeChangesStartANewOne) {
  const RunCase cases[] = {
      {"a range change keeps the run",
       {"+999.99E-3 VDC", "+1.0000E+0 VDC", "+1.0001E+0 VDC"},
       3,
       0,
       0.99999,
       1.0001,
       (0.99999 + 1.0 + 1.0001) / 3,
       "V",
       "DC"},
      {"a new unit starts again",
       {"+1.0000E+0 VDC", "+2.0000E+0 VDC", "+10.000E+3 OHMS"},
       1,
       0,
       10000,
       10000,
       10000,
       "\xEA",
       ""},
      {"a new mode starts again",
       {"+1.0000E+0 VDC", "+230.12E+0 VAC", "+230.14E+0 VAC"},
       2,
       0,
       230.12,
       230.14,
       230.13,
       "V",
       "AC"},
      {"overloads are counted apart",
       {"+1.0000E+0 VDC", "+1E+9 VDC", "+3.0000E+0 VDC", "-1E+9 VDC"},
       2,
       2,
       1.0,
       3.0,
       2.0,
       "V",
       "DC"},
      {"an overload of another unit starts again",
       {"+1.0000E+0 VDC", "+1E+9 OHMS"},
       0,
       1,
       0,
       0,
       0,
       "\xEA",
       ""},
      {"a field without a number adds nothing",
       {"+1.0000E+0 VDC", "+x.yE+0 VDC", "+3.0000E+0 VDC"},
       2,
       0,
       1.0,
       3.0,
       2.0,
       "V",
       "DC"},
      {"micro and milli of one unit mix",
       {"+100.00E-6 AAC", "+1.0000E-3 AAC"},
       2,
       0,
       0.0001,
       0.001,
       0.00055,
       "A",
       "AC"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case and before the run is fetched; the readings counted below must be
    // this case's alone.
    testing::FakeServices fake;
    ReadingRun& run = reading_run();
    int64_t t = 1000;
    for (const std::string& field : c.fields) run.take(testing::reading_at(field, t += 50, {}));
    const RunStatistics& s = run.statistics();
    // Every field counts here, also overloads, fields without a number and those before a change
    // of unit: the second case has 3 readings but a statistics count of 1.
    EXPECT_EQ(run.readings(), c.fields.size());
    EXPECT_EQ(s.count(), c.count);
    EXPECT_EQ(s.overloads(), c.overloads);
    // A run of overloads alone has no extremes or mean to compare, so the zeros in its table row
    // are not checked.
    if (c.count > 0) {
      EXPECT_DOUBLE_EQ(s.minimum(), c.minimum);
      EXPECT_DOUBLE_EQ(s.maximum(), c.maximum);
      EXPECT_NEAR(s.mean(), c.mean, 1e-12);
    }
    EXPECT_EQ(run.unit(), c.unit);
    EXPECT_EQ(run.mode(), c.mode);
  }
}

TEST(ReadingRun, ResetStartsStatisticsAndTrendAgainButKeepsTheCount) {
  testing::FakeServices fake;
  ReadingRun& run = reading_run();
  run.take(testing::reading_at("+1.0000E+0 VDC", 1000, {}));
  run.take(testing::reading_at("+2.0000E+0 VDC", 1050, {}));
  run.reset();
  EXPECT_EQ(run.statistics().count(), 0);
  EXPECT_TRUE(run.trend(kDefaultTrendSpan).slots().empty());
  // -1 means that no reading has come since the reset; the next one sets the start to its own
  // arrival, 1100.
  EXPECT_EQ(run.started_ms(), -1);
  run.take(testing::reading_at("+5.0000E+0 VDC", 1100, {}));
  EXPECT_EQ(run.statistics().count(), 1);
  // A minimum left over from before the reset would be 1.0.
  EXPECT_EQ(run.statistics().minimum(), 5.0);
  EXPECT_EQ(run.started_ms(), 1100);
  EXPECT_EQ(run.readings(), 3u);
}

TEST(ReadingRun, StaleAfterThreeSilentSecondsOrAHangUp) {
  testing::FakeServices fake;
  ReadingRun& run = reading_run();
  EXPECT_FALSE(run.stale(1'000'000));  // not watching before the loop starts
  // Starting sets the clock without any reading, and the limit itself is already stale: 2,999 ms
  // of silence pass, 3,000 do not.
  run.start(10'000);
  EXPECT_FALSE(run.stale(12'999));
  EXPECT_TRUE(run.stale(13'000));
  run.take(testing::reading_at("+1.0000E+0 VDC", 13'500, {1765637102000, 3600}));
  EXPECT_FALSE(run.stale(16'499));
  EXPECT_TRUE(run.stale(16'500));
  EXPECT_EQ(run.last().arrived_wall, (WallTime{1765637102000, 3600}));
  run.take(testing::reading_at("+1.0000E+0 VDC", 17'000, {}));
  // The last reading is only 1 ms old, so the lost link alone makes the run stale, and its return
  // alone lifts that.
  run.link_lost();
  EXPECT_TRUE(run.stale(17'001));
  run.link_back();
  EXPECT_FALSE(run.stale(17'001));
}

}  // namespace
}  // namespace dialwise
