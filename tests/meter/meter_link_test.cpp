// The link through a hang-up, against a scripted port on a fake clock: every line that
// has come is decoded into a reading at once, stamped with its arrival and numbered;
// a hang-up closes the port and a new opening is tried every 2 s; the meter is asked
// "*IDN?" ten times, 100 ms apart, and sent "FORMAT 2" when it answers; nothing ever
// waits, no error reaches the user meanwhile, and the loop is told what to sleep on.
#include "meter/meter_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

class MeterLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRLF = "\r\n";
    APP.PORT = "/dev/ttyUSB0";
    APP.IDENT = " 45, 0, 1.6 D1.6";
    port.wait_on = platform::Waitable{9, true, false};
    port.open(APP.PORT);
  }
  // One wake of the main loop, 50 ms after the last.
  std::vector<Reading> pass() {
    fake.clock.ms += 50;
    return meter_link().take_readings(fake.clock.ms);
  }
  static std::vector<std::string> texts(const std::vector<Reading>& readings) {
    std::vector<std::string> out;
    for (const Reading& r : readings) out.push_back(r.primary.text);
    return out;
  }
  platform::WaitSet waits() {
    platform::WaitSet set;
    meter_link().add_waits(set, fake.clock.ms);
    return set;
  }

  testing::FakeServices fake;
  testing::ScopedFakeErrorBox box;
  testing::FakeSerialPort& port = fake.port;
};

TEST_F(MeterLinkTest, EveryLineThatCameIsTakenAtOnceWithItsArrival) {
  port.arrive("+1.0000E+0 VDC\r\n=>\r\n+2.0000E+0 VDC, +50.000E+0 FREQ\r\n+3.0");
  const std::vector<Reading> first = pass();
  EXPECT_EQ(texts(first), (std::vector<std::string>{"+1.0000", "+2.0000"}));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].sequence, 1u);
  EXPECT_EQ(first[1].sequence, 2u);
  EXPECT_EQ(first[1].line, "+2.0000E+0 VDC, +50.000E+0 FREQ");
  EXPECT_EQ(first[1].secondary.unit, "Hz");
  for (const Reading& r : first) {
    EXPECT_EQ(r.arrived_ms, fake.clock.ms);
    EXPECT_EQ(r.arrived_wall, fake.clock.wall_time());
  }
  EXPECT_EQ(port.read_calls, 1);  // one read took them all
  const int64_t first_at = fake.clock.ms;
  port.arrive("000E+0 VDC\r\n");
  const std::vector<Reading> second = pass();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].primary.text, "+3.0000");  // a line in pieces is one reading
  EXPECT_EQ(second[0].sequence, 3u);
  EXPECT_EQ(second[0].arrived_ms, first_at + 50);  // when its last piece came
  EXPECT_TRUE(pass().empty());
  EXPECT_TRUE(meter_link().up());
  EXPECT_TRUE(port.written.empty());
  // Up, the loop sleeps on the port and nothing of the link is due.
  EXPECT_EQ(waits().waitables, std::vector<platform::Waitable>{*port.wait_on});
  EXPECT_EQ(waits().due_ms, platform::kNeverDue);
}

TEST_F(MeterLinkTest, AWireThatCannotBeWaitedOnIsLookedAtEvery50Ms) {
  port.wait_on.reset();
  const platform::WaitSet set = waits();
  EXPECT_TRUE(set.waitables.empty());
  EXPECT_EQ(set.due_ms, fake.clock.ms + kWireLookMs);
}

TEST_F(MeterLinkTest, AfterAHangUpTheSamePortIsOpenedEveryTwoSecondsUntilTheMeterAnswers) {
  port.arrive("+1.0000E+0 VDC\r\n+2.00");
  port.hangup = true;
  EXPECT_EQ(texts(pass()), std::vector<std::string>{"+1.0000"});  // what came before is still taken
  EXPECT_TRUE(meter_link().up());
  EXPECT_TRUE(pass().empty());
  EXPECT_FALSE(meter_link().up());
  EXPECT_FALSE(port.is_open);
  const int64_t lost_at = fake.clock.ms;
  // Down, the loop sleeps until the next opening is due.
  EXPECT_TRUE(waits().waitables.empty());
  EXPECT_EQ(waits().due_ms, lost_at + kReconnectMs);

  // The device is missing: every 2 s one opening, and the passes go on meanwhile.
  port.hangup = false;
  port.open_error = 53;
  port.opened.clear();
  while (fake.clock.ms < lost_at + 6100) EXPECT_TRUE(pass().empty());
  EXPECT_EQ(port.opened, (std::vector<std::string>{APP.PORT, APP.PORT, APP.PORT}));
  EXPECT_EQ(fake.clock.slept_ms, 0);

  // It is back: opened with the kind's settings, asked, identified, switched to its format.
  port.open_error = 0;
  port.line.baud = 0;
  port.replies["*IDN?"] = "FLUKE, 45, 0, 2.0 D2.0\r\n";
  port.arrive("stale junk");
  while (!meter_link().up() && fake.clock.ms < lost_at + 9000) pass();
  EXPECT_TRUE(meter_link().up());
  EXPECT_EQ(port.line, fluke45_kind().line);
  EXPECT_EQ(port.written, "*IDN?\r\nFORMAT 2\r\n");
  EXPECT_EQ(APP.IDENT, " 45, 0, 2.0 D2.0");
  EXPECT_TRUE(meter_link().take_reconnected());
  EXPECT_FALSE(meter_link().take_reconnected());
  EXPECT_EQ(waits().due_ms, platform::kNeverDue);  // nothing read and left behind
  // The half line from before the hang-up is gone; new lines pass, numbered on.
  port.arrive("+3.0000E+0 VDC\r\n");
  const std::vector<Reading> after = pass();
  EXPECT_EQ(texts(after), std::vector<std::string>{"+3.0000"});
  EXPECT_EQ(after.at(0).sequence, 2u);
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(MeterLinkTest, ADeviceThatDoesNotAnswerIsAskedTenTimesThenLeftForTwoSeconds) {
  port.hangup = true;
  pass();
  port.hangup = false;
  port.failing_writes = {0};  // the first byte written fails: caught, not shown
  const int64_t lost_at = fake.clock.ms;
  bool saw_question_due = false;
  while (fake.clock.ms < lost_at + 2000 + 50 * 25) {
    pass();
    // Asking, the loop wakes for the answer or the next question.
    const platform::WaitSet set = waits();
    if (!meter_link().up() && port.is_open) {
      saw_question_due = true;
      EXPECT_LE(set.due_ms, fake.clock.ms + kReplyWaitMs);
      EXPECT_EQ(set.waitables, std::vector<platform::Waitable>{*port.wait_on});
    }
  }
  EXPECT_TRUE(saw_question_due);
  EXPECT_FALSE(meter_link().up());
  size_t asked = 0;
  for (size_t at = port.written.find("IDN?"); at != std::string::npos;
       at = port.written.find("IDN?", at + 1))
    ++asked;
  EXPECT_EQ(asked, 10u);
  EXPECT_FALSE(port.is_open);  // given up on this opening
  EXPECT_TRUE(box.box.titles.empty());
  EXPECT_NE(APP.ERRCODE, 0);
}

// A reading that came in the same read as the meter's answer is not left waiting for
// the next byte: the loop is due at once and takes it.
TEST_F(MeterLinkTest, AReadingReadWithTheAnswerIsTakenAtOnce) {
  port.hangup = true;
  pass();
  pass();
  ASSERT_FALSE(meter_link().up());
  port.hangup = false;
  port.replies["*IDN?"] = "FLUKE, 45\r\n+2.5000E+0 VDC\r\n";
  while (!meter_link().up()) pass();
  EXPECT_EQ(waits().due_ms, fake.clock.ms);
  const std::vector<Reading> left = meter_link().take_readings(fake.clock.ms);
  EXPECT_EQ(texts(left), std::vector<std::string>{"+2.5000"});
  EXPECT_EQ(waits().due_ms, platform::kNeverDue);
}

// A meter that is asked for each reading: its poll command goes out when due (at once,
// then every interval), its answers are readings like a streaming meter's, and the
// loop is told when the next question is due.
TEST_F(MeterLinkTest, APolledMeterIsAskedForEachReadingWhenItIsDue) {
  MeterKind polled = fluke45_kind();
  polled.delivery = Delivery::polled;
  polled.poll_command = "VAL?";
  polled.poll_interval_ms = 200;
  MeterLink link(polled);
  port.replies["VAL?"] = "+1.5000E+0 VDC\r\n";
  const int64_t start = fake.clock.ms;
  EXPECT_TRUE(link.take_readings(start).empty());  // asked now; the answer comes
  EXPECT_EQ(port.written, "VAL?\r\n");
  platform::WaitSet set;
  link.add_waits(set, start);
  EXPECT_EQ(set.due_ms, start + 200);
  fake.clock.ms = start + 10;
  const std::vector<Reading> answer = link.take_readings(fake.clock.ms);
  EXPECT_EQ(texts(answer), std::vector<std::string>{"+1.5000"});
  EXPECT_EQ(port.written, "VAL?\r\n");  // not due yet
  fake.clock.ms = start + 200;
  link.take_readings(fake.clock.ms);
  EXPECT_EQ(port.written, "VAL?\r\nVAL?\r\n");
  // A streaming meter is never asked.
  port.written.clear();
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_TRUE(port.written.empty());
}

}  // namespace
}  // namespace dialwise
