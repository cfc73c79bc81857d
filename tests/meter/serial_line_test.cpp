// Sending commands, receiving reply lines and connecting to the meter, against a
// scripted port on a fake clock.
#include "meter/serial_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "identity/error_report.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_progress.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

using namespace std::string_literals;

// Drives the line routines against a scripted port and clock, so that both the bytes and the
// elapsed milliseconds can be checked. Bytes given to arrive() wait at once and those given to
// arrive_after() turn up later; RECEIVE gathers them in a partial line that outlives the call,
// while what SEND writes collects in port.written. CONNECT joins the two: it opens the port,
// discards what was waiting, and queries up to ten times before giving up. Port errors land in
// APP.ERRCODE while it runs and in the error box otherwise. The partial line and APP outlive a
// call, so a loop over cases must clear whatever its checks depend on.
class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override { CRLF = "\r\n"; }
  // A test that stops halfway could leave the trap armed, and the next test's errors would then be
  // trapped instead of reaching the box.
  void TearDown() override { disarm_error_trap(); }

  // Every line RECEIVE hands out until it returns empty.
  std::vector<std::string> receive_all() {
    std::vector<std::string> lines;
    for (std::string line = SER::RECEIVE(); !line.empty(); line = SER::RECEIVE()) {
      lines.push_back(line);
    }
    return lines;
  }

  testing::FakeServices fake;
  testing::FakeProgress progress;
  testing::ScopedFakeErrorBox box;
  // Bound to a member of fake, so it has to stay declared after it: members are initialized in
  // declaration order.
  testing::FakeSerialPort& port = fake.port;
  const std::string& printed = progress.printed;
};

// ---- RECEIVE -------------------------------------------------------------------

TEST_F(SerialLineTest, PartialLineWaitsForItsCR) {
  port.open("COM1");
  port.arrive("+1.2");
  EXPECT_EQ(SER::RECEIVE(), "");
  EXPECT_EQ(port.queued(), "");  // the bytes moved into the partial line
  port.arrive("345E+0 VDC\r\n");
  EXPECT_EQ(SER::RECEIVE(), "+1.2345E+0 VDC");
  EXPECT_EQ(port.queued(), "");  // read whole; its LF is nothing
  EXPECT_EQ(SER::RECEIVE(), "");
  EXPECT_EQ(port.read_calls, 3);  // one read per call that found no line waiting
}

TEST_F(SerialLineTest, LinesAndTheirTerminators) {
  struct Case {
    const char* name;
    std::string bytes;
    // An empty string stands both for an empty line and for no line at all, so the lone CR case
    // expects the same results as the no data case.
    std::vector<std::string> lines;  // successive RECEIVE results
  };
  // The s suffix keeps the NUL inside the control-byte case; as a plain literal the string would
  // end after its tab.
  const Case cases[] = {
      // clang-format off
      {"CR LF, then the next line", "first\r\nsecond\r\n", {"first", "second", ""}},
      {"two CR lines waiting", "one\rtwo\r", {"one", "two", ""}},
      {"lone CR", "\r", {"", ""}},
      {"LF dropped anywhere", "A\nB\r", {"AB", ""}},
      {"LF only never ends a line", "x\ny\n", {"", ""}},
      {"control and high bytes kept", "\t\0\x01\x7f\x80\xe6\xea\xff\r"s,
       {"\t\0\x01\x7f\x80\xe6\xea\xff"s, ""}},
      {"no data", "", {"", ""}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the partial line of the case before. Without this the "xy" left by the LF-only case
    // would be put in front of the control-byte line.
    reset_program_state();
    port.close();
    port.open("COM1");
    port.arrive(c.bytes);
    for (const std::string& expected : c.lines) EXPECT_EQ(SER::RECEIVE(), expected);
  }
  EXPECT_EQ(fake.clock.slept_ms, 0);  // RECEIVE never waits
}

// All that waits is read at once; the lines come out one per call, the next ones
// without another read, each with the moment of the read that completed it.
TEST_F(SerialLineTest, OneReadTakesAllThatWaitsAndEachCallHandsOutOneLine) {
  port.open("COM1");
  port.arrive("+1E+0 VDC\r\n+2E+0 VDC\r\n+3E");
  // The clock stands still during RECEIVE, so this is also the moment of the read inside it.
  const int64_t read_at = fake.clock.ms;
  EXPECT_EQ(SER::RECEIVE(), "+1E+0 VDC");
  EXPECT_EQ(port.queued(), "");
  EXPECT_EQ(port.read_calls, 1);
  // Moves time on between the two reads, so that a line stamped when it is handed out would differ
  // from one stamped when it was read.
  fake.clock.ms += 30;
  port.arrive("+0 VDC\r\n");
  SER::ReceivedLine line;
  ASSERT_TRUE(SER::take_line(line));  // waiting already: no read
  EXPECT_EQ(line.bytes, "+2E+0 VDC");
  EXPECT_EQ(line.arrived_ms, read_at);
  EXPECT_EQ(line.arrived_wall, (WallTime{fake.clock.wall_at_start.unix_ms, 3600}));
  // "+3E" has no CR yet, and take_line does not fetch more by itself: the read count stays at 1
  // until read_waiting is called.
  EXPECT_FALSE(SER::take_line(line));
  EXPECT_EQ(port.read_calls, 1);
  EXPECT_TRUE(SER::read_waiting());
  ASSERT_TRUE(SER::take_line(line));
  EXPECT_EQ(line.bytes, "+3E+0 VDC");        // in two pieces, one line
  EXPECT_EQ(line.arrived_ms, read_at + 30);  // when its last piece was read
  EXPECT_FALSE(SER::read_waiting());
}

TEST_F(SerialLineTest, AnEndlessLineKeepsItsFirst4096Bytes) {
  port.open("COM1");
  std::string endless;
  // The digits repeat every 10 bytes and 4096 is no multiple of 10, so a line that kept the second
  // block instead of the first would start with '6' and fail the comparison.
  for (int i = 0; i < 10000; ++i) endless.push_back(static_cast<char>('0' + i % 10));
  port.arrive(endless);
  // The 10000 bytes leave the queue as 4096, 4096 and 1808. The last 5904 are read but dropped, as
  // the line is full after the first read.
  for (int read = 0; read < 3; ++read) EXPECT_EQ(SER::RECEIVE(), "");  // 4096 bytes a read
  EXPECT_EQ(port.queued(), "");
  // The CR still ends the capped line, and the line after it is not affected by the overflow.
  port.arrive("\r\n+1.2345E+0 VDC\r\n");
  const std::string capped = SER::RECEIVE();
  EXPECT_EQ(capped.size(), SER::kMaxLineBytes);
  EXPECT_EQ(capped, endless.substr(0, SER::kMaxLineBytes));
  EXPECT_EQ(SER::RECEIVE(), "+1.2345E+0 VDC");
}

TEST_F(SerialLineTest, AFailedReadIsReportedAndKeepsThePartialLine) {
  port.open("COM1");
  port.arrive("+1.2");
  EXPECT_EQ(SER::RECEIVE(), "");
  // These bytes and the "+1.2" already taken must both survive the failure: once reads work again
  // they join to "+1.23".
  port.arrive("3\r");
  port.read_error = kDeviceUnavailable;
  EXPECT_EQ(SER::RECEIVE(), "");
  ASSERT_EQ(box.box.titles.size(), 1u);
  EXPECT_NE(box.box.titles[0].find("Unhandled Error #68"), std::string::npos);
  EXPECT_EQ(box.box.messages[0], "Reading from the meter port\nDevice unavailable\nContinue?");
  port.read_error = 0;
  EXPECT_EQ(SER::RECEIVE(), "+1.23");
}

// The queued line is complete, yet it is not handed out once the device is gone.
TEST_F(SerialLineTest, AnUnpluggedPortReadsAsNothingWaiting) {
  port.open("COM1");
  port.arrive("+1.2345E+0 VDC\r");
  port.unplugged = true;
  EXPECT_EQ(SER::RECEIVE(), "");
  EXPECT_TRUE(box.box.titles.empty());  // a device that went is no error to report
}

// ---- SEND ----------------------------------------------------------------------

TEST_F(SerialLineTest, SendWritesTheCommandAndCRLFByteByByte) {
  port.open("COM1");
  SER::SEND("*IDN?");
  EXPECT_EQ(port.written, "*IDN?\r\n");
  // Five command bytes plus CR and LF make 7 writes; the eight of "FORMAT 2" plus two more bring
  // the total to 17.
  EXPECT_EQ(port.write_calls, 7);
  SER::SEND("FORMAT 2");
  EXPECT_EQ(port.written, "*IDN?\r\nFORMAT 2\r\n");
  EXPECT_EQ(port.write_calls, 17);
}

TEST_F(SerialLineTest, AFailedWriteIsReportedAndTheNextByteStillGoes) {
  port.open("COM1");
  // Writes are counted from 0, so this fails the I. Only that byte is lost, and the message names
  // the whole command rather than the byte.
  port.failing_writes = {1};
  box.box.answers = {true};
  SER::SEND("*IDN?");
  EXPECT_EQ(port.written, "*DN?\r\n");
  ASSERT_EQ(box.box.messages.size(), 1u);
  EXPECT_EQ(box.box.messages[0], "Sending *IDN? to the meter\nDevice unavailable\nContinue?");
}

TEST_F(SerialLineTest, AnsweringNoToAFailedWriteEndsTheProgram) {
  port.open("COM1");
  port.failing_writes = {0};
  box.box.answers = {false};
  EXPECT_THROW(SER::SEND("*IDN?"), ProgramEnd);
}

// ---- CONNECT -------------------------------------------------------------------

TEST_F(SerialLineTest, ConnectIdentifiesTheMeterAndSwitchesItToFormat2) {
  // Arrives within the 100 ms pause that follows the first query, so one attempt is enough.
  port.arrive_after(30, "FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n");
  EXPECT_EQ(SER::CONNECT("COM3", progress), kTrue);
  // The text after "FLUKE," is kept with its leading space.
  EXPECT_EQ(APP.IDENT, " 45, 0, 1.6 D1.6");
  EXPECT_EQ(printed, "Connecting on port COM3 .\n");
  const std::vector<std::string> expected_calls = {"print 'Connecting on port '",
                                                   "print 'COM3'",
                                                   "print ' '",
                                                   "print '.'",
                                                   "pause 0.100000",
                                                   "print '' eol"};
  EXPECT_EQ(progress.calls, expected_calls);
  EXPECT_EQ(port.opened, std::vector<std::string>{"COM3"});
  EXPECT_EQ(port.written, "*IDN?\r\nFORMAT 2\r\n");
  EXPECT_TRUE(port.is_open);
  EXPECT_FALSE(error_trap_armed());
  EXPECT_EQ(APP.ERRCODE, 0);
  // The prompt after the answer is left for the main loop.
  EXPECT_EQ(SER::RECEIVE(), "=>");
}

TEST_F(SerialLineTest, IdentificationTextTakesTheBytesUpToTheFirstControlByte) {
  struct Case {
    std::string reply;
    std::string ident;
  };
  // Bytes from 0x80 up are text here, not control bytes. Where char is signed they are negative,
  // so a plain comparison with the space character would cut the 8808A case short.
  const Case cases[] = {
      {"FLUKE, ", " "},
      {"FLUKE, 45\tserial 1234", " 45"},
      {"FLUKE, 45\x01", " 45"},
      {"FLUKE, 8808A \xe6\xea\xff end", " 8808A \xe6\xea\xff end"},
      {"FLUKE, 45, 0, 1.6 D1.6", " 45, 0, 1.6 D1.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Keeps a case from passing on the text of the one before; the port is closed as well because
    // a successful CONNECT leaves it open.
    APP.IDENT.clear();
    port.close();
    port.written.clear();
    port.arrive_after(10, c.reply + "\r\n");
    EXPECT_EQ(SER::CONNECT("COM3", progress), kTrue);
    EXPECT_EQ(APP.IDENT, c.ident);
  }
}

// The match is case-sensitive, so "fluke, 45" is passed over like the reading and the prompt, all
// under a single dot.
TEST_F(SerialLineTest, LinesBeforeTheAnswerInOneAttemptAreSkipped) {
  port.arrive_after(20, "+1.2345E+0 VDC\r\n?>\r\nfluke, 45\r\nFLUKE, 45\r\n");
  EXPECT_EQ(SER::CONNECT("COM3", progress), kTrue);
  EXPECT_EQ(APP.IDENT, " 45");
  EXPECT_EQ(printed, "Connecting on port COM3 .\n");
}

// RECEIVE returns an empty string for the blank line just as for no data, so the attempt ends
// there. The answer already waiting is taken after the second query.
TEST_F(SerialLineTest, AnEmptyLineEndsTheAttemptAndTheAnswerIsFoundOneDotLater) {
  port.arrive_after(20, "+1.2345E+0 VDC\r\n\r\nFLUKE, 45\r\n");
  EXPECT_EQ(SER::CONNECT("COM3", progress), kTrue);
  EXPECT_EQ(APP.IDENT, " 45");
  EXPECT_EQ(printed, "Connecting on port COM3 ..\n");
  EXPECT_EQ(port.written, "*IDN?\r\n*IDN?\r\nFORMAT 2\r\n");
}

TEST_F(SerialLineTest, AnAnswerAfter150msIsFoundInTheSecondAttempt) {
  const int64_t start = fake.clock.ms;
  port.arrive_after(150, "FLUKE, 45\r\n");
  EXPECT_EQ(SER::CONNECT("COM3", progress), kTrue);
  EXPECT_EQ(printed, "Connecting on port COM3 ..\n");
  // The look at 100 ms finds nothing and the one at 200 ms finds the answer: two pauses of 100 ms.
  EXPECT_EQ(fake.clock.ms - start, 200);
}

TEST_F(SerialLineTest, AFailedOpenPrintsNoDotAndReturnsAtOnce) {
  port.open_error = kPermissionDenied;
  port.arrive("FLUKE, 45\r\n");
  EXPECT_EQ(SER::CONNECT("COM7", progress), kFalse);
  EXPECT_EQ(printed, "Connecting on port COM7 \n");
  EXPECT_EQ(APP.ERRCODE, kPermissionDenied);
  EXPECT_EQ(port.write_calls, 0);
  EXPECT_EQ(fake.clock.slept_ms, 0);
  EXPECT_FALSE(port.is_open);
  EXPECT_TRUE(APP.IDENT.empty());
  EXPECT_FALSE(error_trap_armed());
  EXPECT_TRUE(box.box.titles.empty());  // trapped, not reported
}

TEST_F(SerialLineTest, RepliesThatAreNotFlukeCountAsNoAnswer) {
  // A match needs "FLUKE, " in capitals, with the space, at the very start of the line; each entry
  // breaks one of these or names another make.
  const std::string replies[] = {"fluke, 45", "FLUKE,45",   "FLUKE,",
                                 "Fluke, 45", " FLUKE, 45", "KEITHLEY, 2000"};
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    progress.printed.clear();
    port.written.clear();
    const int closes_before = port.close_calls;
    const int64_t start = fake.clock.ms;
    // The device answers every query, 50 ms after it.
    for (int i = 0; i < 10; ++i) port.arrive_after(50 + 100 * i, reply + "\r\n");
    EXPECT_EQ(SER::CONNECT("COM3", progress), kFalse);
    EXPECT_EQ(printed, "Connecting on port COM3 ..........\n");
    EXPECT_TRUE(APP.IDENT.empty());
    EXPECT_FALSE(port.is_open);
    EXPECT_EQ(port.close_calls, closes_before + 1);
    EXPECT_EQ(fake.clock.ms - start, 1000);
    EXPECT_FALSE(error_trap_armed());
  }
}

TEST_F(SerialLineTest, TenUnansweredAttemptsCloseThePort) {
  EXPECT_EQ(SER::CONNECT("COM3", progress), kFalse);
  EXPECT_EQ(printed, "Connecting on port COM3 ..........\n");
  std::string ten_queries;
  for (int i = 0; i < 10; ++i) ten_queries += "*IDN?\r\n";
  EXPECT_EQ(port.written, ten_queries);
  EXPECT_FALSE(port.is_open);
  // Silence is not an error: unlike a failed open, it leaves no code behind.
  EXPECT_EQ(APP.ERRCODE, 0);
  EXPECT_FALSE(error_trap_armed());
}

TEST_F(SerialLineTest, BytesWaitingBeforeTheFirstQueryNeverBecomeReplies) {
  // An old identification, a reading and half a line sit in the queue at open.
  port.arrive("FLUKE, STALE\r\n+1.2345E+0 VDC\r\n+9.87");
  port.arrive_after(40, "FLUKE, 45\r\n");
  EXPECT_EQ(SER::CONNECT("COM3", progress), kTrue);
  EXPECT_EQ(APP.IDENT, " 45");
  EXPECT_EQ(printed, "Connecting on port COM3 .\n");
}

TEST_F(SerialLineTest, AWriteErrorDuringConnectIsTrapped) {
  port.failing_writes = {1};  // the I of the first "*IDN?"
  port.arrive_after(30, "FLUKE, 45\r\n");
  EXPECT_EQ(SER::CONNECT("COM3", progress), kTrue);
  EXPECT_EQ(port.written, "*DN?\r\nFORMAT 2\r\n");
  // The code stays set although CONNECT succeeded, so a nonzero ERRCODE does not mean that the
  // connection failed.
  EXPECT_EQ(APP.ERRCODE, 68);
  EXPECT_TRUE(box.box.titles.empty());
  EXPECT_FALSE(error_trap_armed());
}

TEST_F(SerialLineTest, AReadThatKeepsFailingDoesNotHoldTheStartUp) {
  // These bytes cannot be read while reads fail, so discarding old input must end on an error and
  // not wait for an empty queue.
  port.arrive("old bytes");
  port.read_error = kDeviceUnavailable;
  EXPECT_EQ(SER::CONNECT("COM3", progress), kFalse);
  EXPECT_EQ(printed, "Connecting on port COM3 ..........\n");
  EXPECT_EQ(APP.ERRCODE, kDeviceUnavailable);
  EXPECT_TRUE(box.box.titles.empty());
  EXPECT_FALSE(error_trap_armed());
}

TEST_F(SerialLineTest, AHalfLineAfterTheAnswerIsCompletedByTheMainLoop) {
  port.arrive_after(30, "FLUKE, 45\r\n=>\r\n+1.23");
  ASSERT_EQ(SER::CONNECT("COM3", progress), kTrue);
  EXPECT_EQ(SER::RECEIVE(), "=>");
  // Takes "+1.23" into the partial line, where the rest of the reading joins it.
  EXPECT_EQ(SER::RECEIVE(), "");
  port.arrive("45E+0 VDC\r\n");
  EXPECT_EQ(SER::RECEIVE(), "+1.2345E+0 VDC");
}

TEST_F(SerialLineTest, ErrorsAfterConnectAreReportedAgain) {
  port.arrive_after(30, "FLUKE, 45\r\n");
  ASSERT_EQ(SER::CONNECT("COM3", progress), kTrue);
  // The count so far is the index of the next write, so the X fails while its CR and LF go out:
  // one error, one box.
  port.failing_writes = {port.write_calls};
  SER::SEND("X");
  EXPECT_EQ(box.box.titles.size(), 1u);
}

// A caller that goes on to another port hears why this one could not be opened;
// errors after a good open are not open failures.
TEST_F(SerialLineTest, OnlyAFailedOpenIsToldToTheProgress) {
  struct Case {
    const char* name;
    int open_error;
    std::set<int> failing_writes;
    int read_error;
    std::vector<int> told;
  };
  const Case cases[] = {
      {"busy", kPermissionDenied, {}, 0, {kPermissionDenied}},
      {"missing", kFileNotFound, {}, 0, {kFileNotFound}},
      {"a write fails", 0, {1}, 0, {}},
      {"reads fail", 0, {}, kDeviceUnavailable, {}},
      {"no answer", 0, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh one per case, so failures told in earlier cases do not add up.
    testing::FakeProgress told;
    port.open_error = c.open_error;
    // The two cases before the write failure stop at the open and write nothing, so index 1 is
    // still the second byte of the first query.
    port.failing_writes = c.failing_writes;
    port.read_error = c.read_error;
    port.arrive("old bytes");
    SER::CONNECT("COM3", told);
    EXPECT_EQ(told.open_failures, c.told);
  }
}

}  // namespace
}  // namespace dialwise
