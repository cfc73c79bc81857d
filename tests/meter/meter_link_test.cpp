// The link through a hang-up, against a scripted port on a fake clock: lines pass
// while it is up; a hang-up closes the port and a new opening is tried every 2 s;
// the meter is asked "*IDN?" ten times, 100 ms apart, and sent "FORMAT 2" when it
// answers; nothing ever waits, and no error reaches the user meanwhile.
#include "meter/meter_link.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/app_state.h"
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
    port.open(APP.PORT);
  }
  // One pass of the main loop, 50 ms after the last.
  std::string pass() {
    fake.clock.ms += 50;
    return meter_link().receive(fake.clock.ms);
  }

  testing::FakeServices fake;
  testing::ScopedFakeErrorBox box;
  testing::FakeSerialPort& port = fake.port;
};

TEST_F(MeterLinkTest, LinesPassWhileTheLinkIsUp) {
  port.arrive("+1.0000E+0 VDC\r\n+2.0000E+0 VDC\r\n");
  EXPECT_EQ(pass(), "+1.0000E+0 VDC");
  EXPECT_EQ(pass(), "+2.0000E+0 VDC");
  EXPECT_EQ(pass(), "");
  EXPECT_TRUE(meter_link().up());
  EXPECT_TRUE(port.written.empty());
}

TEST_F(MeterLinkTest, AfterAHangUpTheSamePortIsOpenedEveryTwoSecondsUntilTheMeterAnswers) {
  port.arrive("+1.0000E+0 VDC\r\n+2.00");
  port.hangup = true;
  EXPECT_EQ(pass(), "+1.0000E+0 VDC");  // what came before the hang-up is still taken
  EXPECT_TRUE(meter_link().up());
  EXPECT_EQ(pass(), "");
  EXPECT_FALSE(meter_link().up());
  EXPECT_FALSE(port.is_open);
  const int64_t lost_at = fake.clock.ms;

  // The device is missing: every 2 s one opening, and the passes go on meanwhile.
  port.hangup = false;
  port.open_error = 53;
  port.opened.clear();
  while (fake.clock.ms < lost_at + 6100) EXPECT_EQ(pass(), "");
  EXPECT_EQ(port.opened, (std::vector<std::string>{APP.PORT, APP.PORT, APP.PORT}));
  EXPECT_EQ(fake.clock.slept_ms, 0);

  // It is back: opened, asked, identified, switched to its format.
  port.open_error = 0;
  port.replies["*IDN?"] = "FLUKE, 45, 0, 2.0 D2.0\r\n";
  port.arrive("stale junk");
  while (!meter_link().up() && fake.clock.ms < lost_at + 9000) pass();
  EXPECT_TRUE(meter_link().up());
  EXPECT_EQ(port.written, "*IDN?\r\nFORMAT 2\r\n");
  EXPECT_EQ(APP.IDENT, " 45, 0, 2.0 D2.0");
  EXPECT_TRUE(meter_link().take_reconnected());
  EXPECT_FALSE(meter_link().take_reconnected());
  // The half line from before the hang-up is gone; new lines pass.
  port.arrive("+3.0000E+0 VDC\r\n");
  EXPECT_EQ(pass(), "+3.0000E+0 VDC");
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(MeterLinkTest, ADeviceThatDoesNotAnswerIsAskedTenTimesThenLeftForTwoSeconds) {
  port.hangup = true;
  pass();
  port.hangup = false;
  port.failing_writes = {0};  // the first byte written fails: caught, not shown
  const int64_t lost_at = fake.clock.ms;
  while (fake.clock.ms < lost_at + 2000 + 50 * 25) pass();
  EXPECT_FALSE(meter_link().up());
  size_t asked = 0;
  for (size_t at = port.written.find("IDN?"); at != std::string::npos; at = port.written.find("IDN?", at + 1)) ++asked;
  EXPECT_EQ(asked, 10u);
  EXPECT_FALSE(port.is_open);  // given up on this opening
  EXPECT_TRUE(box.box.titles.empty());
  EXPECT_NE(APP.ERRCODE, 0);
}

}  // namespace
}  // namespace dialwise
