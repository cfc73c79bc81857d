// The trend's history keeps at most one slot per pixel column of the band, for every
// span, however many readings come and for however long; a new width cuts the slots
// anew without losing the run.
#include "readings/trend_history.h"

#include <gtest/gtest.h>

#include "readings/reading_run.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

TEST(TrendHistory, NeverMoreSlotsThanColumnsWhateverTheRate) {
  struct Case {
    int64_t span_ms;
    int columns;
    int64_t step_ms;  // between readings
    int readings;
  };
  const Case cases[] = {
      // clang-format off
      {10'000, 600, 50, 20 * 3600},     // an hour at 20 a second
      {120'000, 1300, 50, 20 * 3600},
      {3'600'000, 1300, 50, 20 * 7200},  // two hours into a one-hour span
      {10'000, 3, 1, 100'000},
      {120'000, 1, 50, 1000},
      // clang-format on
  };
  for (const Case& c : cases) {
    TrendHistory history(c.span_ms, c.columns);
    size_t most = 0;
    for (int i = 0; i < c.readings; ++i) {
      history.add(i * c.step_ms, i % 97 == 0 ? std::nullopt : std::optional<double>(i % 13));
      most = std::max(most, history.slots().size());
    }
    EXPECT_LE(most, static_cast<size_t>(c.columns)) << c.span_ms << " " << c.columns;
    // The newest slot holds the last reading; nothing older than the span is kept.
    const int64_t last = (c.readings - 1) * c.step_ms;
    EXPECT_LE(history.slots().back().start_ms, last);
    EXPECT_GT(history.slots().front().start_ms + c.span_ms, history.slots().back().start_ms);
  }
}

TEST(TrendHistory, SlotsKeepLowHighAndOverloads) {
  TrendHistory history(10'000, 10);  // 1 s a slot
  history.add(100, 5.0);
  history.add(200, 3.0);
  history.add(900, 4.0);
  history.add(1000, std::nullopt);
  history.add(1500, 7.0);
  history.add(5200, 1.0);
  const std::deque<TrendSlot> expected = {
      {0, true, 3.0, 5.0, false}, {1000, true, 7.0, 7.0, true}, {5000, true, 1.0, 1.0, false}};
  EXPECT_EQ(history.slots(), expected);
  history.add(14'999, 2.0);  // the 0 and 1000 slots are more than a span old now
  ASSERT_EQ(history.slots().size(), 2u);
  EXPECT_EQ(history.slots().front().start_ms, 5000);
}

TEST(TrendHistory, ANewWidthMergesTheSlots) {
  TrendHistory history(10'000, 100);  // 100 ms a slot
  for (int i = 0; i < 100; ++i) history.add(i * 100, i);
  ASSERT_EQ(history.slots().size(), 100u);
  history.set_columns(10);  // 1 s a slot
  ASSERT_EQ(history.slots().size(), 10u);
  EXPECT_EQ(history.slots()[0], (TrendSlot{0, true, 0, 9, false}));
  EXPECT_EQ(history.slots()[9], (TrendSlot{9000, true, 90, 99, false}));
  history.set_columns(1000);  // finer again: the merged slots stay as they are
  EXPECT_EQ(history.slots().size(), 10u);
}

TEST(TrendHistory, TheRunKeepsOneHistoryPerSpanAtTheBandsWidth) {
  testing::FakeServices fake;
  ReadingRun& run = reading_run();
  run.set_trend_columns(200);
  for (int i = 0; i < 20 * 600; ++i) run.take(testing::reading_at("+1.0000E+0 VDC", i * 50, {}));
  for (size_t span = 0; span < kTrendSpansMs.size(); ++span) {
    EXPECT_LE(run.trend(span).slots().size(), 200u) << span;
    EXPECT_EQ(run.trend(span).span_ms(), kTrendSpansMs[span]);
  }
}

}  // namespace
}  // namespace dialwise
