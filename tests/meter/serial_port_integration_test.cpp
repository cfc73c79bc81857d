// The meter link end to end on a real pseudo-terminal: the real serial port, the
// line routines and CONNECT against the meter simulator, on the real clock.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "base/program_state.h"
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "identity/error_report.h"
#include "meter/decoding.h"
#include "meter/meter_kind.h"
#include "meter/serial_line.h"
#include "platform/posix/platform_services.h"
#include "platform/serial_port.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_progress.h"
#include "tests/support/meter_sim.h"

namespace dialwise {
namespace {

const std::string kSimIdent = " 45, 0, 1.6 D1.6";

// One or two fields of the meter's format 2, nothing else.
const std::regex kReadingLine(R"([+-][0-9.]+E[+-][0-9] [A-Z]+(, [+-][0-9.]+E[+-][0-9] [A-Z]+)?)");

bool is_reading(const std::string& line) {
  return !line.empty() && (line[0] == '+' || line[0] == '-');
}

class MeterLinkTest : public ::testing::Test {
 protected:
  // The real port, clock and process: the simulator is a real pseudo-terminal.
  void SetUp() override {
    reset_program_state();
    platform::install_services(platform::posix::platform_services(0, nullptr));
    CRLF = "\r\n";
  }
  void TearDown() override {
    platform::serial_port().close();
    reset_program_state();
    platform::install_services({});
  }

  // Connects to a simulator that came up; the printed progress is checked by callers.
  void connect(testing::MeterSim& sim) {
    ASSERT_FALSE(sim.device().empty()) << "the simulator did not start";
    ASSERT_EQ(SER::CONNECT(sim.device(), progress), kTrue) << progress.printed;
  }

  // Reply lines as the main loop would see them, for at most duration_ms or until
  // `readings` reading lines have come.
  std::vector<std::string> receive_lines(int duration_ms, size_t readings) {
    std::vector<std::string> lines;
    size_t seen = 0;
    for (int waited = 0; waited < duration_ms && seen < readings; waited += 20) {
      for (std::string line = SER::RECEIVE(); !line.empty(); line = SER::RECEIVE()) {
        if (is_reading(line)) ++seen;
        lines.push_back(line);
      }
      usleep(20000);
    }
    return lines;
  }

  static std::vector<std::string> readings_in(const std::vector<std::string>& lines) {
    std::vector<std::string> readings;
    for (const std::string& line : lines) {
      if (is_reading(line)) readings.push_back(line);
    }
    return readings;
  }

  // A file of reading lines for --file.
  std::string write_lines(const std::vector<std::string>& lines) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("dialwise-meter-lines-" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\n";
    files_.push_back(path);
    return path.string();
  }

  ~MeterLinkTest() override {
    for (const auto& path : files_) std::filesystem::remove(path);
  }

  testing::FakeProgress progress;
  testing::ScopedFakeErrorBox box;

 private:
  std::vector<std::filesystem::path> files_;
};

TEST_F(MeterLinkTest, ConnectIdentifiesTheMeterAndItsReadingsDecode) {
  const std::vector<std::string> sent = {"+1.2345E+0 VDC, +50.000E+0 FREQ", "-12.345E-3 ADC",
                                         "+10.000E+3 OHMS"};
  testing::MeterSim sim({"--file", write_lines(sent), "--once", "--rate", "20"});
  connect(sim);
  EXPECT_EQ(APP.IDENT, kSimIdent);
  EXPECT_EQ(progress.printed.rfind("Connecting on port " + sim.device() + " .", 0), 0u)
      << progress.printed;
  EXPECT_EQ(progress.printed.back(), '\n');
  EXPECT_FALSE(error_trap_armed());

  const std::vector<std::string> lines = receive_lines(3000, sent.size());
  EXPECT_EQ(readings_in(lines), sent);
  // Besides the readings only the meter's prompts arrive.
  for (const std::string& line : lines) {
    if (!is_reading(line)) {
      EXPECT_EQ(line, "=>");
    }
  }

  ASSERT_TRUE(split_reply(readings_in(lines).at(0)));
  EXPECT_EQ(APP.VAL1, "+1.2345");
  EXPECT_EQ(APP.UNIT1, "V");
  EXPECT_EQ(APP.MODE1, "DC");
  EXPECT_EQ(APP.VAL2, "+50.000");
  EXPECT_EQ(APP.UNIT2, "Hz");
  EXPECT_EQ(APP.MODE2, "");
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(MeterLinkTest, TheBuiltInCycleSendsWellFormedReadingsOfSeveralUnits) {
  testing::MeterSim sim({"--rate", "100", "--seed", "3"});
  connect(sim);
  const std::vector<std::string> readings = readings_in(receive_lines(5000, 40));
  ASSERT_GE(readings.size(), 40u);
  std::set<std::string> units;
  for (const std::string& line : readings) {
    EXPECT_TRUE(std::regex_match(line, kReadingLine)) << line;
    ASSERT_TRUE(split_reply(line));
    EXPECT_FALSE(APP.VAL1.empty()) << line;
    EXPECT_FALSE(APP.UNIT1.empty()) << line;
    units.insert(APP.UNIT1);
  }
  EXPECT_GE(units.size(), 3u);  // eight readings a scene: at least three scenes seen
}

TEST_F(MeterLinkTest, ComNameMapsThroughTheEnvironment) {
  testing::MeterSim sim;
  ASSERT_FALSE(sim.device().empty());
  ASSERT_EQ(setenv("COM42", sim.device().c_str(), 1), 0);
  const int16_t connected = SER::CONNECT("COM42", progress);
  unsetenv("COM42");
  EXPECT_EQ(connected, kTrue);
  EXPECT_EQ(APP.IDENT, kSimIdent);
  EXPECT_EQ(progress.printed.rfind("Connecting on port COM42 .", 0), 0u);
}

TEST_F(MeterLinkTest, OldInputWaitingInThePortIsDrainedBeforeTheFirstQuery) {
  // A stale identification and half a line wait in the port before we open it.
  testing::MeterSim sim({"--noise-before-idn"});
  connect(sim);
  EXPECT_EQ(APP.IDENT, kSimIdent);
}

TEST_F(MeterLinkTest, ALateAnswerIsFoundInALaterAttempt) {
  testing::MeterSim sim({"--delay", "400"});
  connect(sim);
  EXPECT_EQ(APP.IDENT, kSimIdent);
  const std::string& printed = progress.printed;
  const size_t dots = static_cast<size_t>(std::count(printed.begin(), printed.end(), '.'));
  EXPECT_GE(dots, 2u) << printed;
  EXPECT_LE(dots, 10u) << printed;
}

TEST_F(MeterLinkTest, ASilentDeviceFailsAfterTenAttemptsAndThePortIsReleased) {
  testing::MeterSim sim({"--no-answer"});
  ASSERT_FALSE(sim.device().empty());
  EXPECT_EQ(SER::CONNECT(sim.device(), progress), kFalse);
  EXPECT_EQ(progress.printed, "Connecting on port " + sim.device() + " ..........\n");
  EXPECT_TRUE(APP.IDENT.empty());
  EXPECT_FALSE(error_trap_armed());
  // Nobody holds the port any more.
  const int other = open(sim.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST_F(MeterLinkTest, ASecondMonitorOnTheSamePortIsRefused) {
  testing::MeterSim sim;
  ASSERT_FALSE(sim.device().empty());
  // The second monitor is another process, started before we hold the port.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    close(go[1]);
    char signal = 0;
    if (read(go[0], &signal, 1) != 1) _exit(3);
    const int16_t result = SER::CONNECT(sim.device(), progress);
    _exit(result == kFalse && APP.ERRCODE == kPermissionDenied ? 0 : 1);
  }
  close(go[0]);
  connect(sim);
  ASSERT_EQ(write(go[1], "!", 1), 1);
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second open was not refused with error 70";
}

TEST_F(MeterLinkTest, AHungUpLineKeepsReportingNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool kill;  // kill the simulator instead of letting it hang up
  };
  const Case cases[] = {
      {"the adapter hangs up", {"--rate", "20", "--hangup-after", "1.5"}, false},
      {"the simulator is killed", {"--rate", "20"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_program_state();  // a fresh start: no line half received
    CRLF = "\r\n";
    testing::MeterSim sim(c.options);
    connect(sim);
    EXPECT_FALSE(readings_in(receive_lines(3000, 3)).empty());
    if (c.kill) {
      sim.kill_now();
    } else {
      ASSERT_TRUE(sim.wait_for_exit(5000));
    }
    receive_lines(300, 1000);  // whatever was still queued
    auto& port = platform::serial_port();
    for (int pass = 0; pass < 20; ++pass) {
      std::string got;
      EXPECT_EQ(port.read_available(got), 0);
      EXPECT_EQ(got, "");
      EXPECT_TRUE(port.hung_up());
      EXPECT_EQ(SER::RECEIVE(), "");
      usleep(10000);
    }
    EXPECT_TRUE(box.box.titles.empty());
    port.close();
  }
}

TEST_F(MeterLinkTest, LinesSplitAcrossWritesAndMixedWithJunkArriveWhole) {
  testing::MeterSim sim({"--split", "--garbage", "--rate", "25", "--seed", "11"});
  connect(sim);
  const std::vector<std::string> lines = receive_lines(6000, 30);
  const std::vector<std::string> readings = readings_in(lines);
  ASSERT_GE(readings.size(), 30u);
  for (const std::string& line : readings)
    EXPECT_TRUE(std::regex_match(line, kReadingLine)) << line;
  EXPECT_GT(lines.size(), readings.size() + 1);  // junk lines besides the prompt
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(MeterLinkTest, ABurstComesOutOneLinePerCallInOrder) {
  std::vector<std::string> numbered;
  for (int i = 1; i <= 25; ++i) numbered.push_back("+" + std::to_string(i) + ".0000E+0 VDC");
  testing::MeterSim sim(
      {"--file", write_lines(numbered), "--once", "--burst", "25", "--rate", "50"});
  connect(sim);
  usleep(1200000);  // the burst has long arrived; nobody read it yet
  std::vector<std::string> readings;
  for (int call = 0; call < 40 && readings.size() < numbered.size(); ++call) {
    const std::string line = SER::RECEIVE();  // at most one line per call
    if (is_reading(line)) readings.push_back(line);
  }
  EXPECT_EQ(readings, numbered);
}

// The port is opened with the line settings of the meter's kind, not with settings of
// its own: a kind that talks 19200 8N2 with RTS/CTS gets exactly that on the terminal
// (a pseudo-terminal keeps 8 bits without parity whatever it is asked).
TEST_F(MeterLinkTest, TheKindsLineSettingsReachThePort) {
  testing::MeterSim sim;
  ASSERT_FALSE(sim.device().empty());
  // Looked at from outside, through a descriptor of our own opened before the port.
  const int observer = open(sim.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(observer, 0);
  MeterKind kind = fluke45_kind();
  kind.line = {19200, 8, platform::Parity::none, 2, platform::FlowControl::rts_cts, true, true};
  ASSERT_EQ(SER::CONNECT(sim.device(), progress, kind), kTrue) << progress.printed;
  termios t{};
  ASSERT_EQ(tcgetattr(observer, &t), 0);
  EXPECT_EQ(cfgetispeed(&t), B19200);
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS),
            static_cast<tcflag_t>(CS8 | CSTOPB | CRTSCTS));
  platform::serial_port().close();

  // The Fluke 45's kind: 9600 8N1 without flow control. (The kind that answered
  // became the program's, so the 45's is named.)
  ASSERT_EQ(SER::CONNECT(sim.device(), progress, fluke45_kind()), kTrue) << progress.printed;
  ASSERT_EQ(tcgetattr(observer, &t), 0);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  close(observer);
}

TEST_F(MeterLinkTest, LinesFromStandardInput) {
  testing::MeterSim sim({"--stdin", "--rate", "50"}, true);
  connect(sim);
  sim.feed("+7.0000E+0 VDC\r\n-3.5000E-3 ADC, +60.000E+0 HZ\n");
  const std::vector<std::string> readings = readings_in(receive_lines(3000, 2));
  EXPECT_EQ(readings,
            (std::vector<std::string>{"+7.0000E+0 VDC", "-3.5000E-3 ADC, +60.000E+0 HZ"}));
}

TEST_F(MeterLinkTest, LinesWithoutCRNeverEnd) {
  testing::MeterSim sim({"--lf-only", "--rate", "50"});
  connect(sim);
  EXPECT_TRUE(readings_in(receive_lines(1000, 1)).empty());
}

}  // namespace
}  // namespace dialwise
