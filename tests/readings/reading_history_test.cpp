// The history's ring: bounded, oldest first, a new start when the numbers do not
// follow on, texts kept in fixed fields, and a fixed block of memory.
#include "readings/reading_history.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "readings/reading_run.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

// The arrival time is derived from the number, 50 ms apiece, so a found entry can be checked by
// both: reading 4 arrived at 200 ms.
Reading numbered(uint64_t sequence, const std::string& line = "+1.2345E+0 VDC") {
  Reading r = testing::reading_at(line, static_cast<int64_t>(sequence) * 50);
  r.sequence = sequence;
  return r;
}

// Five consecutive readings go into room for three, so 1 and 2 are overwritten and 3 to 5 remain.
TEST(ReadingHistory, KeepsTheLastReadingsInOrder) {
  testing::FakeServices fake;
  ReadingHistory h(3);
  EXPECT_EQ(h.size(), 0u);
  EXPECT_EQ(h.find(1), nullptr);
  for (uint64_t s = 1; s <= 5; ++s) h.add(numbered(s), ReadingQuality::fresh, reading_run());
  EXPECT_EQ(h.oldest(), 3u);
  EXPECT_EQ(h.newest(), 5u);
  EXPECT_EQ(h.size(), 3u);
  // Numbers on either side of the range kept, one overwritten and one not yet added, both give a
  // null pointer.
  EXPECT_EQ(h.find(2), nullptr);
  EXPECT_EQ(h.find(6), nullptr);
  ASSERT_NE(h.find(4), nullptr);
  EXPECT_EQ(h.find(4)->sequence, 4u);
  EXPECT_EQ(h.find(4)->arrived_ms, 200);

  // The program's state was reset: sequence numbers start again, so does the history.
  h.add(numbered(1), ReadingQuality::overload, reading_run());
  EXPECT_EQ(h.oldest(), 1u);
  EXPECT_EQ(h.newest(), 1u);
  // Reading 5 was still held before the restart, so finding nothing here shows that the old
  // entries were dropped, not merely hidden behind a new newest number.
  EXPECT_EQ(h.find(5), nullptr);
  EXPECT_EQ(h.find(1)->state, ReadingQuality::overload);
}

TEST(ReadingHistory, KeepsWhatTheOutputsTell) {
  testing::FakeServices fake;
  ReadingHistory h(4);
  const Reading r = numbered(1, "+10.000E+3 OHMS, +100.00E-6 AAC");
  // The run must take the reading before the history adds it: the entry's statistics come from the
  // run passed in, and the count of 1 and mean of 10000 below already include this reading.
  reading_run().take(r);
  h.add(r, ReadingQuality::hold, reading_run());
  const HistoryEntry& e = *h.find(1);
  EXPECT_EQ(display_of(e.primary), r.primary);
  EXPECT_EQ(display_of(e.secondary), r.secondary);
  EXPECT_EQ(e.state, ReadingQuality::hold);
  EXPECT_EQ(e.statistics.count, 1);
  EXPECT_EQ(e.statistics.mean, 10000.0);
  EXPECT_EQ(e.statistics.unit.str(), "\xEA");
}

TEST(ReadingHistory, CutsTextsNoMeterSendsAndHasFixedMemory) {
  testing::FakeServices fake;
  ReadingHistory h;
  Reading r = numbered(1);
  r.primary.text = std::string(100, '9');
  h.add(r, ReadingQuality::fresh, reading_run());
  // Of the 100 digits the first 23 are kept; the overlong text is cut and the reading still
  // stored.
  EXPECT_EQ(h.find(1)->primary.text.str(), std::string(23, '9'));
  EXPECT_EQ(h.capacity(), kHistoryReadings);
  EXPECT_EQ(h.memory_bytes(), kHistoryReadings * sizeof(HistoryEntry));
  std::cout << "[ figures  ] history: " << sizeof(HistoryEntry) << " bytes a reading, "
            << h.memory_bytes() << " bytes for " << kHistoryReadings << " readings\n";
}

}  // namespace
}  // namespace dialwise
