// The replay: the meter's reads at their recorded times (scaled, or at once with
// speed 0), each recorded write of the program awaited before what followed it, the
// wire silent and open at the end, and captures that cannot be played.
#include "meter/replay_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

constexpr auto kTo = CaptureDirection::kToMeter;
constexpr auto kFrom = CaptureDirection::kFromMeter;

// Asked twice, answered 21 ms after the second question; then set up and readings.
const std::vector<CaptureEvent> kRun = {
    {5000, kTo, "*IDN?\r\n"},
    {105000, kTo, "*IDN?\r\n"},
    {126000, kFrom, "FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n"},
    {127000, kTo, "FORMAT 2\r\n"},
    {150000, kFrom, "=>\r\n"},
    {1150000, kFrom, "+1.2345E+0 VDC\r\n"},
    {1200000, kFrom, "+1.2346E+0 VDC\r\n"},
};

TEST(ReplayPlayer, PlaysTheMetersSideWithItsTimingAfterEachAwaitedWrite) {
  struct Case {
    double speed;
    int64_t reading_after_format_us;  // when the first reading is due after FORMAT 2
  };
  for (const Case c : {Case{1, 1023000}, Case{2, 511500}, Case{0, 0}}) {
    SCOPED_TRACE(c.speed);
    ReplayPlayer player(kRun, c.speed, 0);
    // Nothing comes before the program asks, however long it waits.
    EXPECT_EQ(player.take_due(10000000, 4096), "");
    EXPECT_FALSE(player.next_due_us().has_value());
    player.wrote("*IDN?\r\n", 20000000);
    EXPECT_EQ(player.take_due(20000000 + 1000000, 4096), "") << "the second question is awaited";
    player.wrote("*IDN?\r\n", 30000000);
    const int64_t answer_due =
        c.speed == 0 ? 30000000 : 30000000 + static_cast<int64_t>(21000 / c.speed);
    EXPECT_EQ(player.next_due_us(), answer_due);
    EXPECT_EQ(player.take_due(answer_due - 1, 4096), "");
    EXPECT_EQ(player.take_due(answer_due, 4096), "FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n");
    // The set-up written in two pieces counts as the recorded write.
    constexpr int64_t kFormatAt = 40000000;
    player.wrote("FORMAT", kFormatAt);
    EXPECT_FALSE(player.next_due_us().has_value());
    player.wrote(" 2\r\n", kFormatAt);
    if (c.speed == 0) {
      EXPECT_EQ(player.take_due(kFormatAt, 4096), "=>\r\n+1.2345E+0 VDC\r\n+1.2346E+0 VDC\r\n");
    } else {
      EXPECT_EQ(player.take_due(kFormatAt + c.reading_after_format_us - 1, 4096), "=>\r\n");
      EXPECT_EQ(player.take_due(kFormatAt + c.reading_after_format_us, 4096), "+1.2345E+0 VDC\r\n");
      EXPECT_EQ(player.take_due(50000000, 4096), "+1.2346E+0 VDC\r\n");
    }
    EXPECT_TRUE(player.ended());
    EXPECT_FALSE(player.next_due_us().has_value());
    EXPECT_EQ(player.take_due(90000000, 4096), "");
  }
}

TEST(ReplayPlayer, OneTakeHoldsAtMostTheLimitButAlwaysOneRead) {
  ReplayPlayer player({{0, kFrom, "aaaa"}, {0, kFrom, "bbbb"}, {0, kFrom, "cccccccccc"}}, 0, 0);
  EXPECT_EQ(player.take_due(0, 8), "aaaabbbb");
  EXPECT_EQ(player.take_due(0, 8), "cccccccccc");
}

class ReplayLinkTest : public ::testing::Test {
 protected:
  testing::FakeServices fake;
  ReplayLink link;
  std::vector<int> errors;
  std::function<void(int)> on_error = [this](int error) { errors.push_back(error); };
};

TEST_F(ReplayLinkTest, PlaysAFileAndStaysOpenAndSilentAtItsEnd) {
  fake.files.readable["run.cap"] =
      "# dialwise capture 1\n0.000 > *IDN?\\r\\n\n20.000 < FLUKE, 45\\r\\n\n30.000 > FORMAT "
      "2\\r\\n\n"
      "1030.000 < +1.0000E+0 VDC\\r\\n\n";
  ASSERT_EQ(link.open("replay:run.cap?speed=1", {}), 0) << link.failure();
  std::string got;
  link.read_available(got);
  EXPECT_EQ(got, "");
  link.write("*IDN?\r\n", on_error);
  platform::WaitSet waits;
  link.add_waits(waits, fake.clock.ms);
  EXPECT_EQ(waits.due_ms, fake.clock.ms + 20);
  fake.clock.ms += 20;
  link.read_available(got);
  EXPECT_EQ(got, "FLUKE, 45\r\n");
  link.write("FORMAT 2\r\n", on_error);
  fake.clock.ms += 1000;
  link.read_available(got);
  EXPECT_EQ(got, "FLUKE, 45\r\n+1.0000E+0 VDC\r\n");
  // The end: nothing more, nothing due, and no hang-up (the reading goes stale).
  fake.clock.ms += 60000;
  link.read_available(got);
  EXPECT_EQ(got, "FLUKE, 45\r\n+1.0000E+0 VDC\r\n");
  platform::WaitSet after;
  link.add_waits(after, fake.clock.ms);
  EXPECT_EQ(after.due_ms, platform::kNeverDue);
  EXPECT_FALSE(link.hung_up());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ReplayLinkTest, ACaptureThatCannotBePlayedSaysWhy) {
  struct Case {
    const char* name;
    int error;
    const char* failure;
  };
  fake.files.readable["bad.cap"] = "# dialwise capture 1\n0.000 < fine\n0.500 ? what\n";
  fake.files.readable["notes.txt"] = "shopping list\n";
  const Case cases[] = {
      {"replay:missing.cap", kFileNotFound, "cannot read the capture missing.cap"},
      {"replay:bad.cap", kBadFileNameOrNumber, "bad.cap: line 3: "},
      {"replay:notes.txt", kBadFileNameOrNumber, "notes.txt: line 1: "},
      {"replay:run.cap?speed=fast", kBadFileNameOrNumber, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(link.open(c.name, {}), c.error);
    EXPECT_EQ(link.failure().rfind(c.failure, 0), 0u) << link.failure();
    EXPECT_FALSE(link.failure().empty());
    link.write("*IDN?\r\n", on_error);
  }
  EXPECT_EQ(errors.size(), std::size(cases));
}

}  // namespace
}  // namespace dialwise
