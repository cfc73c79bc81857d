// The readings never wait for a box, on the real program: a disk that fills up while
// the meter sends 20 readings a second brings the log's box; while it is up the web
// still answers; once the disk is freed and the box answered, the log and the CSV file
// hold every reading the meter sent, in order, each stamped with its own arrival.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_client.h"
#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/test_files.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The CR LF lines of a file that begin with a sign: the readings the meter sent.
std::vector<std::string> reading_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
    const std::string line = bytes.substr(start, end - start);
    if (!line.empty() && (line[0] == '+' || line[0] == '-')) lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The moment a log line is stamped with ("12-13-2025 15:45:02  ..."), local time.
std::time_t stamp_of(const std::string& log_line) {
  std::tm tm{};
  if (strptime(log_line.substr(0, 19).c_str(), "%m-%d-%Y %H:%M:%S", &tm) == nullptr) return 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST(ReadingsBehindTheBox, NoReadingIsLostWhileTheLogsBoxIsUp) {
  TempDir outer;
  const std::string disk = outer.path() + "/disk";
  SmallFilesystem filesystem(disk, "size=1m");
  if (!filesystem.mounted()) {
    GTEST_SKIP() << "mounting a tmpfs is not permitted here (" << filesystem.error()
                 << "): run as root to test a full disk";
  }
  const std::string sent = outer.path() + "/sent.bin";
  MeterSim sim({"--rate", "20", "--seed", "23", "--record", sent});
  ASSERT_FALSE(sim.device().empty());
  const int port = free_local_port();
  ProgramOptions options;
  options.args = {sim.device(), "-port" + std::to_string(port)};
  options.work_dir = disk;
  ProgramRun run(options);
  ASSERT_TRUE(run.wait_for_title(" | ", seconds(15))) << run.title();
  std::this_thread::sleep_for(seconds(1));

  filesystem.fill();
  const XWindowId box = run.wait_for_other_window("Unhandled Error #75 - dialwise", seconds(10));
  ASSERT_NE(box, 0u) << "no box for the full disk; title " << run.title();
  const std::time_t box_up = std::time(nullptr);
  EXPECT_NE(run.error_output().find("(No space left on device)"), std::string::npos)
      << run.error_output();

  // Ten seconds with the box up (200 readings, more than the port's buffer holds):
  // the page answers all the while.
  int answered = 0;
  for (int i = 0; i < 10; ++i) {
    const std::string answer = http_exchange(port, "GET /reading.json HTTP/1.0\r\n\r\n", 2000);
    if (answer.rfind("HTTP/1.1 200", 0) == 0) ++answered;
    std::this_thread::sleep_for(seconds(1));
  }
  EXPECT_EQ(answered, 10);
  EXPECT_TRUE(run.x().exists(box));

  filesystem.free();
  xdotool_key(box, {"y"});
  ASSERT_TRUE(wait_until([&] { return !run.x().exists(box); }, [] {}, seconds(5)));
  const std::time_t box_down = std::time(nullptr);
  std::this_thread::sleep_for(seconds(1));
  sim.stop();

  const std::vector<std::string> sent_readings = reading_lines(read_file(sent));
  const std::string log_path = only_file_with_suffix(disk, ".log");
  const std::string csv_path = only_file_with_suffix(disk, ".csv");
  ASSERT_TRUE(wait_until(
      [&] { return static_cast<int>(sent_readings.size()) == count_crlf_lines(log_path); },
      [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(5)))
      << count_crlf_lines(log_path) << " log lines, " << sent_readings.size() << " sent";
  const std::vector<std::string> log = crlf_lines(read_file(log_path));
  const std::vector<std::string> csv = crlf_lines(read_file(csv_path));
  ASSERT_EQ(log.size(), sent_readings.size());
  ASSERT_EQ(csv.size(), sent_readings.size() + 1);  // and the header
  EXPECT_GT(sent_readings.size(), 260u);

  // In order, whole, and the same readings with the same stamps in both files.
  int stamped_while_up = 0;
  std::time_t previous = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    ASSERT_EQ(log[i].size(), 56u) << i << ": " << log[i];
    const std::string& record = csv[i + 1];
    EXPECT_EQ(record.rfind(" " + std::to_string(i + 1) + " ,", 0), 0u) << record;
    // The record's date and time are the log line's.
    const std::string date = log[i].substr(0, 10);
    const std::string time = log[i].substr(11, 8);
    EXPECT_NE(record.find("," + date + "," + time + ","), std::string::npos) << record;
    const std::time_t stamp = stamp_of(log[i]);
    EXPECT_GE(stamp, previous) << log[i];
    previous = stamp;
    if (stamp > box_up + 1 && stamp < box_down - 1) ++stamped_while_up;
  }
  // The readings that came behind the box kept the moments they came.
  EXPECT_GE(stamped_while_up, 20 * static_cast<int>(box_down - box_up - 4));
  EXPECT_FALSE(run.title().ends_with(" (log failing)")) << run.title();
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
