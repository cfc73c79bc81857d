// The polled dialogue against a scripted port on a fake clock, through the running
// link: the model's set-up, the function asked first, then one reading query at a
// time, never more than the rate allows; a reply that does not fit the range asks the
// function again; an unanswered query counts after the model's time-out, and a meter
// silent for three of them is opened and identified anew; the panel is given back
// on the way out.
#include "meter/scpi_poller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "meter/meter_link.h"
#include "meter/serial_line.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

class ScpiLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRLF = "\r\n";
    APP.PORT = "/dev/ttyUSB0";
    APP.IDENT = " HEWLETT-PACKARD,34401A,0,10-5-2";
    set_program_meter_kind(scpi_kind());
    SER::set_line_end(LineEnd::cr_or_lf);
    port.open(APP.PORT);
  }
  std::vector<Reading> pass(int64_t after_ms = 10) {
    fake.clock.ms += after_ms;
    return meter_link().take_readings(fake.clock.ms);
  }
  // What was written since the last look.
  std::string sent() {
    std::string out = port.written.substr(seen_);
    seen_ = port.written.size();
    return out;
  }

  testing::FakeServices fake;
  testing::ScopedFakeErrorBox box;
  testing::FakeSerialPort& port = fake.port;
  size_t seen_ = 0;
};

TEST_F(ScpiLinkTest, SetUpFunctionThenOneReadingAtATimeAtMostAtTheRate) {
  pass();
  // Ctrl-C clears the 34401A's port, then a pause before SYST:REM.
  EXPECT_EQ(sent(), "\x03");
  pass(100);
  EXPECT_EQ(sent(), "SYST:REM\nCONF?\n");
  pass();
  EXPECT_EQ(sent(), "") << "one query outstanding";
  port.arrive("\"VOLT +1.000000E+01,+3.000000E-06\"\n");
  pass();
  EXPECT_EQ(sent(), "READ?\n");
  port.arrive("+1.23456789E+00\n");
  const std::vector<Reading> first = pass();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].primary.text, "+1.2346");  // 1.234568 rounded to the column
  EXPECT_EQ(first[0].primary.unit, "V");
  EXPECT_EQ(first[0].primary.mode, "DC");
  EXPECT_EQ(first[0].line, "+1.23456789E+00");
  // 20 a second: the next question 50 ms after the last.
  EXPECT_EQ(sent(), "");
  pass(30);
  EXPECT_EQ(sent(), "");
  pass(10);
  EXPECT_EQ(sent(), "READ?\n");
  port.arrive("+9.90000000E+37\n");
  const std::vector<Reading> overload = pass();
  ASSERT_EQ(overload.size(), 1u);
  EXPECT_TRUE(overload[0].primary.overload);
  EXPECT_EQ(overload[0].primary.text, "+OL");
}

TEST_F(ScpiLinkTest, AReadingBeyondTheRangeAsksTheFunctionAgain) {
  pass();
  pass(100);
  port.arrive("\"VOLT +1.000000E+01,+3.000000E-06\"\n");
  pass();
  sent();
  port.arrive("+5.00000000E+01\n");  // 50 on a 10 V range: the dial has moved
  pass(100);
  EXPECT_EQ(sent(), "CONF?\n");
  port.arrive("\"FREQ +3.00000000E+00,+3.00000000E-06\"\n");
  pass();
  EXPECT_EQ(sent(), "READ?\n");
  port.arrive("+5.00000000E+01\n");
  const std::vector<Reading> readings = pass();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0].primary.unit, "Hz");
}

TEST_F(ScpiLinkTest, ASilentMeterIsReconnectedAfterThreeTimeOuts) {
  pass();
  pass(100);
  EXPECT_TRUE(meter_link().up());
  // CONF? unanswered: the 34401A's 1.5 s time-out, three times.
  for (int i = 0; i < 3; ++i) pass(1500);
  EXPECT_FALSE(meter_link().up());
  EXPECT_EQ(port.close_calls, 1);
  // Opened again 2 s later and asked who it is; the answer brings it back.
  pass(2000);
  EXPECT_EQ(port.written.substr(port.written.size() - 7), "*IDN?\r\n");
  port.arrive("HEWLETT-PACKARD,34401A,0,10-5-2\n");
  pass();
  EXPECT_TRUE(meter_link().up());
  EXPECT_TRUE(meter_link().take_reconnected());
  EXPECT_EQ(APP.IDENT, " HEWLETT-PACKARD,34401A,0,10-5-2");
}

TEST_F(ScpiLinkTest, OwonChatterIsPassedOverAndThePanelGivenBack) {
  APP.IDENT = " OWON,XDM1041,2144123,V3.7.2,2";
  pass();
  EXPECT_EQ(sent(), "SYST:REM\nFUNC?\n");
  port.arrive("OK\nOK\n\"VOLT AC\"\n");
  pass();
  EXPECT_EQ(sent(), "RANGE1?\n");
  port.arrive("5 V\n");
  pass();
  EXPECT_EQ(sent(), "MEAS1?\n");
  port.arrive("1E+9\n");
  std::vector<Reading> readings = pass();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_TRUE(readings[0].primary.overload);
  EXPECT_EQ(readings[0].primary.mode, "AC");
  meter_link().give_back_panel();
  EXPECT_EQ(sent(), "SYST:LOC\n");
}

TEST(ScpiKinds, TheFluke45StreamsAndEveryOtherScpiAnswerIsPolled) {
  struct Case {
    const char* reply;
    const MeterKind* kind;  // nullptr: no meter
  };
  const Case cases[] = {
      {"FLUKE, 45, 1234567, 1.0 D1.0", &fluke45_kind()},
      {"FLUKE,8846A,2345678,08/02/10-11:53", &scpi_kind()},
      {"HEWLETT-PACKARD,34401A,0,10-5-2", &scpi_kind()},
      {"OWON,XDM1241,24412417,V4.3.0,3", &scpi_kind()},
      {"GW INSTEK,GDM8341,FW1.00", &scpi_kind()},
      {"+1.2345E+0 VDC, +5.0E+1 HZ", nullptr},
      {"=>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const MeterKind* found = nullptr;
    for (const MeterKind* kind : {&fluke45_kind(), &scpi_kind()}) {
      if (found == nullptr && is_identification(*kind, c.reply)) found = kind;
    }
    EXPECT_EQ(found, c.kind);
  }
  EXPECT_EQ(identification_text(scpi_kind(), "OWON,XDM1041,1,V1,2\r"), " OWON,XDM1041,1,V1,2");
}

}  // namespace
}  // namespace dialwise
