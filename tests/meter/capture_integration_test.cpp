// The simulator's --capture against a real pseudo-terminal: every byte both ways, in
// order, with times that show the meter's own pauses, written as it happens so that a
// killed simulator leaves a file that reads without error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "meter/capture_format.h"
#include "tests/support/meter_sim.h"

namespace dialwise {
namespace {

class SimCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char directory[] = "/tmp/dialwise-capture-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    directory_ = directory;
    path_ = directory_ + "/run.cap";
  }
  void TearDown() override {
    if (port_ >= 0) close(port_);
    std::remove(path_.c_str());
    rmdir(directory_.c_str());
  }

  void open_port(const std::string& device) {
    port_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port_, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(port_, &settings), 0);
    cfmakeraw(&settings);
    ASSERT_EQ(tcsetattr(port_, TCSANOW, &settings), 0);
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(port_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    sent_ += bytes;
  }
  // Reads until `text` has come (or 5 s pass).
  void receive_until(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd ready{port_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      char buffer[512];
      const ssize_t got = read(port_, buffer, sizeof buffer);
      if (got > 0) received_.append(buffer, static_cast<size_t>(got));
    }
  }
  CaptureFile capture() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return read_capture(text.str());
  }

  std::string directory_;
  std::string path_;
  int port_ = -1;
  std::string sent_;
  std::string received_;
};

std::string joined(const CaptureFile& file, CaptureDirection direction) {
  std::string bytes;
  for (const CaptureEvent& event : file.events) {
    if (event.direction == direction) bytes += event.bytes;
  }
  return bytes;
}

TEST_F(SimCaptureTest, EveryByteBothWaysWithItsTime) {
  testing::MeterSim sim({"--rate", "20", "--delay", "200", "--capture", path_});
  ASSERT_FALSE(sim.device().empty()) << "the simulator did not start";
  open_port(sim.device());
  send("*IDN?\r\n");
  receive_until("=>\r\n");
  send("FORMAT 2\r\n");
  receive_until("\r\n+");
  receive_until("VDC\r\n+1.");  // a few readings
  ASSERT_EQ(sim.stop(), 0);

  const CaptureFile file = capture();
  ASSERT_EQ(file.error, "");
  EXPECT_FALSE(file.torn_last_line);
  EXPECT_EQ(joined(file, CaptureDirection::kToMeter), sent_);
  // The simulator may have written more before it stopped than was read here.
  const std::string from_meter = joined(file, CaptureDirection::kFromMeter);
  EXPECT_EQ(from_meter.substr(0, received_.size()), received_);

  // The answer comes no sooner than the meter's 200 ms after the question.
  ASSERT_GE(file.events.size(), 3u);
  EXPECT_EQ(file.events[0].direction, CaptureDirection::kToMeter);
  EXPECT_EQ(file.events[0].bytes, "*IDN?\r\n");
  EXPECT_EQ(file.events[1].direction, CaptureDirection::kFromMeter);
  EXPECT_EQ(file.events[1].bytes.compare(0, 7, "FLUKE, "), 0);
  EXPECT_GE(file.events[1].at_us - file.events[0].at_us, 200000);
}

TEST_F(SimCaptureTest, KilledSimulatorLeavesAReadableFile) {
  testing::MeterSim sim({"--rate", "200", "--delay", "0", "--capture", path_});
  ASSERT_FALSE(sim.device().empty()) << "the simulator did not start";
  open_port(sim.device());
  send("*IDN?\r\nFORMAT 2\r\n");
  receive_until("\r\n+");
  receive_until("VDC\r\n+1.");
  sim.kill_now();

  const CaptureFile file = capture();
  EXPECT_EQ(file.error, "");
  EXPECT_GE(file.events.size(), 3u);
  EXPECT_EQ(joined(file, CaptureDirection::kToMeter), sent_);
}

}  // namespace
}  // namespace dialwise
