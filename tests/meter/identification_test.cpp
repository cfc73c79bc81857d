// One identification dialogue for the start (CONNECT, with its dots and pauses), for
// --find (which connects port after port with CONNECT) and for the reconnection after
// a hang-up (stepped as the main loop wakes): the same meters are found with the same
// questions, the same identification and the same set-up commands, whatever the kind.
#include "meter/identification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "meter/meter_link.h"
#include "meter/serial_line.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_progress.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

constexpr std::string_view kAcmeSetup[] = {"REMOTE", "STREAM ON"};

// A kind of meter of our own making: another question, another answer, the
// identification from another place, two set-up commands.
MeterKind acme_kind() {
  MeterKind kind = fluke45_kind();
  kind.name = "Acme";
  kind.identify_query = "ID?";
  kind.reply_prefix = "ACME DMM,";
  kind.ident_start = 9;
  kind.setup_commands = kAcmeSetup;
  return kind;
}

struct Meter {
  const char* name;
  const MeterKind& kind;
  std::string answer;  // what the device sends to each question
  int64_t delay_ms;    // that long after the question
  bool identified;
  std::string ident;
  int questions;      // asked before the answer was found (or all ten)
  std::string setup;  // written after the questions
};

class IdentificationTest : public ::testing::Test {
 protected:
  void SetUp() override { CRLF = "\r\n"; }
  void script(const Meter& m) {
    port.replies.clear();
    port.replies[std::string(m.kind.identify_query)] = m.answer;
    port.reply_delay_ms = m.delay_ms;
  }
  static std::string questions(const Meter& m, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::string(m.kind.identify_query) + "\r\n";
    return out;
  }

  testing::FakeServices fake;
  testing::FakeProgress progress;
  testing::ScopedFakeErrorBox box;
  testing::FakeSerialPort& port = fake.port;
};

const MeterKind& acme() {
  static const MeterKind kind = acme_kind();
  return kind;
}

std::vector<Meter> meters() {
  return {
      {"answers at once", fluke45_kind(), "FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n", 20, true,
       " 45, 0, 1.6 D1.6", 1, "FORMAT 2\r\n"},
      {"answers after 150 ms", fluke45_kind(), "FLUKE, 45\r\n", 150, true, " 45", 2,
       "FORMAT 2\r\n"},
      {"old lines before the answer", fluke45_kind(), "+1.2345E+0 VDC\r\n?>\r\nFLUKE, 45\r\n", 30,
       true, " 45", 1, "FORMAT 2\r\n"},
      {"another maker", fluke45_kind(), "KEITHLEY INSTRUMENTS INC.,MODEL 2000\r\n", 20, false, "",
       10, ""},
      {"not in capitals", fluke45_kind(), "Fluke, 45\r\n", 20, false, "", 10, ""},
      {"another kind", acme(), "ACME DMM, X1, 007\r\n", 20, true, " X1, 007", 1,
       "REMOTE\r\nSTREAM ON\r\n"},
      {"another kind, a Fluke answers", acme(), "FLUKE, 45\r\n", 20, false, "", 10, ""},
  };
}

TEST_F(IdentificationTest, TheStartAndTheReconnectionFindTheSameMeters) {
  for (const Meter& m : meters()) {
    SCOPED_TRACE(m.name);
    // At the start.
    reset_program_state();
    CRLF = "\r\n";
    port.close();
    port.written.clear();
    progress.printed.clear();
    script(m);
    EXPECT_EQ(SER::CONNECT("COM3", progress, m.kind), m.identified ? kTrue : kFalse);
    EXPECT_EQ(port.written, questions(m, m.questions) + m.setup);
    EXPECT_EQ(progress.printed, "Connecting on port COM3 " + std::string(m.questions, '.') + "\n");
    EXPECT_EQ(APP.IDENT, m.ident);
    EXPECT_EQ(port.line, m.kind.line);

    // After a hang-up, on the same port.
    reset_program_state();
    CRLF = "\r\n";
    APP.PORT = "COM3";
    port.close();
    port.replies.clear();
    port.open(APP.PORT);
    MeterLink link(m.kind);
    port.hangup = true;
    link.take_readings(fake.clock.ms);
    ASSERT_FALSE(link.up());
    port.hangup = false;
    port.written.clear();
    script(m);
    const int64_t lost_at = fake.clock.ms;
    // The main loop wakes every 10 ms, as bytes or its timers would wake it.
    while (!link.up() && fake.clock.ms < lost_at + kReconnectMs + 1500) {
      fake.clock.ms += 10;
      link.take_readings(fake.clock.ms);
    }
    EXPECT_EQ(link.up(), m.identified);
    EXPECT_EQ(link.take_reconnected(), m.identified);
    EXPECT_EQ(port.written.substr(0, questions(m, m.questions).size() + m.setup.size()),
              questions(m, m.questions) + m.setup);
    EXPECT_EQ(APP.IDENT, m.ident);
    EXPECT_EQ(port.line, m.kind.line);
    if (!m.identified) {
      EXPECT_FALSE(port.is_open);  // given up until the next opening
    }
    EXPECT_TRUE(box.box.titles.empty());
  }
}

// The dialogue on its own: a question when due, replies taken as they come, the set-up
// once identified, and its next due moment for the loop's wait.
TEST_F(IdentificationTest, AskedWhenDueAnsweredWhenTheReplyComes) {
  port.open("COM3");
  port.replies["*IDN?"] = "FLUKE, 45\r\n";
  port.reply_delay_ms = 250;
  int dots = 0;
  Identification dialogue(fluke45_kind(), fake.clock.ms, [&] { ++dots; });
  const int64_t start = fake.clock.ms;
  EXPECT_EQ(dialogue.step(start), Identification::Outcome::asking);
  EXPECT_EQ(dots, 1);
  EXPECT_EQ(dialogue.next_due_ms(), start + kReplyWaitMs);
  fake.clock.ms = start + 50;
  EXPECT_EQ(dialogue.step(fake.clock.ms), Identification::Outcome::asking);  // not due yet
  EXPECT_EQ(dots, 1);
  fake.clock.ms = start + 100;
  EXPECT_EQ(dialogue.step(fake.clock.ms), Identification::Outcome::asking);
  EXPECT_EQ(dots, 2);
  fake.clock.ms = start + 250;  // the first question's answer
  EXPECT_EQ(dialogue.step(fake.clock.ms), Identification::Outcome::identified);
  EXPECT_EQ(dialogue.ident(), " 45");
  EXPECT_EQ(dialogue.questions(), 2);
  EXPECT_EQ(port.written, "*IDN?\r\n*IDN?\r\nFORMAT 2\r\n");
}

}  // namespace
}  // namespace dialwise
