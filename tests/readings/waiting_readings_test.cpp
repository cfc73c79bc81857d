// The readings that wait for an error box: kept in order of arrival, the oldest given
// up (and counted) when the bound is reached.
#include "readings/waiting_readings.h"

#include <gtest/gtest.h>

#include <vector>

namespace dialwise {
namespace {

Reading numbered(uint64_t sequence) {
  Reading r;
  r.sequence = sequence;
  r.arrived_ms = static_cast<int64_t>(sequence) * 50;
  return r;
}

TEST(WaitingReadings, KeepsTheOrderAndGivesUpTheOldestPastTheBound) {
  struct Case {
    size_t most;
    uint64_t pushed;
    std::vector<uint64_t> taken;  // sequences, in the order taken
    uint64_t dropped;
  };
  const Case cases[] = {
      {5, 0, {}, 0},  {5, 3, {1, 2, 3}, 0}, {5, 5, {1, 2, 3, 4, 5}, 0}, {5, 8, {4, 5, 6, 7, 8}, 3},
      {1, 3, {3}, 2}, {0, 2, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.most << " " << c.pushed);
    WaitingReadings waiting(c.most);
    for (uint64_t n = 1; n <= c.pushed; ++n) waiting.push(numbered(n));
    std::vector<uint64_t> taken;
    while (!waiting.empty()) {
      const Reading r = waiting.take();
      EXPECT_EQ(r.arrived_ms, static_cast<int64_t>(r.sequence) * 50);  // its own arrival
      taken.push_back(r.sequence);
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(waiting.dropped(), c.dropped);
  }
}

// Ten minutes of a meter at 20 readings a second fit.
TEST(WaitingReadings, TheProgramsBoundHoldsTenMinutesAtTwentyASecond) {
  EXPECT_GE(kMostWaitingReadings, 10u * 60u * 20u);
  WaitingReadings waiting;
  for (uint64_t n = 1; n <= 10 * 60 * 20; ++n) waiting.push(numbered(n));
  EXPECT_EQ(waiting.dropped(), 0u);
  EXPECT_EQ(waiting.take().sequence, 1u);
}

}  // namespace
}  // namespace dialwise
