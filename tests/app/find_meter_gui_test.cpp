// The real program with --find over simulated meter ports: a port that never
// answers, a port another process holds and a meter, offered in that order through
// DIALWISE_PORTS on a system tree with no serial device of its own. It runs on the
// meter as if that port had been named; without a meter the red screen names the
// ports it tried.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/loopback_client.h"
#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/text_screen.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const Rgb kRed{170, 0, 0};
const Rgb kYellow{255, 255, 85};
const std::string kIdent = " 45, 0, 1.6 D1.6";  // the simulator's, as the title shows it

// Another process's hold on a port, taken the way the program takes it (an exclusive
// lock on the device), so the program finds it busy.
class PortHold {
 public:
  explicit PortHold(const std::string& device)
      : fd_(open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~PortHold() {
    if (fd_ >= 0) close(fd_);
  }
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

ProgramOptions find_with(std::vector<std::string> args, const std::string& ports,
                         const std::string& system_root) {
  ProgramOptions options;
  options.args = std::move(args);
  options.env = {{"DIALWISE_PORTS", ports}, {"DIALWISE_SYSROOT", system_root}};
  return options;
}

TEST(Find, SkipsTheSilentAndTheBusyPortAndRunsOnTheMeterAsIfItWereNamed) {
  MeterSim silent({"--no-answer"});
  MeterSim busy;
  MeterSim meter({"--rate", "20"});
  ASSERT_FALSE(silent.device().empty());
  ASSERT_FALSE(busy.device().empty());
  ASSERT_FALSE(meter.device().empty());
  PortHold hold(busy.device());
  ASSERT_TRUE(hold.held());

  TempDir empty_system;
  const int web_port = free_local_port();
  ProgramRun run(find_with({"--find", "-port" + std::to_string(web_port)},
                           silent.device() + ":" + busy.device() + ":" + meter.device(),
                           empty_system.path()));
  const std::string fixed = "dialwise (" + meter.device() + ")" + kIdent;
  // Ten questions to the silent port first (a little over a second), then the meter.
  ASSERT_TRUE(
      wait_until([&] { return run.title().rfind(fixed + " | ", 0) == 0; }, [] {}, seconds(15)))
      << run.title();
  EXPECT_EQ(run.error_output(), "dialwise: " + silent.device() +
                                    ": no Fluke answered\n"
                                    "dialwise: " +
                                    busy.device() +
                                    ": skipped: busy: another program has it open\n");

  // From here on it is the program on a named port: readings in the title, the
  // logs, and the page on the web port of the same command line.
  ASSERT_TRUE(wait_until([&] { return run.title().size() > fixed.size() + 3; }, [] {}, seconds(10)))
      << run.title();
  const std::string page = http_exchange(web_port, "GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.substr(0, 80);
  EXPECT_FALSE(only_file_with_suffix(run.work_dir(), ".csv").empty());
  EXPECT_FALSE(only_file_with_suffix(run.work_dir(), ".log").empty());
  run.screenshot("find_runs_on_the_meter");
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(Find, WithoutAMeterTheRedScreenNamesThePortsItTried) {
  MeterSim silent({"--no-answer"});
  ASSERT_FALSE(silent.device().empty());
  const std::string missing = "/dev/nonexistent-dialwise-find";
  TempDir empty_system;
  ProgramRun run(find_with({"--find"}, silent.device() + ":" + missing, empty_system.path()));
  ASSERT_NE(run.wait_for_window(), 0u);

  std::vector<std::string> expected(kStartRows + 1, std::string(kStartColumns, ' '));
  expected[5] = text_pattern(15, "Fluke Not Found on any port !");
  expected[7] = text_pattern(12, "Please check port and try again");
  expected[9] = text_pattern(3, "Tried: " + silent.device() + " " + missing);
  auto shows_it = [&](const Capture& picture) {
    if (!whole_screen_in(picture, kRed)) return false;
    for (int row = 1; row <= kStartRows; ++row) {
      if (cell_pattern(picture, row, kYellow) != expected[row]) return false;
    }
    return true;
  };
  Capture picture;
  const bool shown =
      wait_until([&] { return shows_it(picture = run.x().capture_on_top(run.wait_for_window())); },
                 [] {}, seconds(15));
  picture.write_png(screenshot_path("find_no_meter"));
  EXPECT_TRUE(shown) << "no red screen naming the ports";
  if (!shown && whole_screen_in(picture, kRed)) {
    for (int row = 1; row <= kStartRows; ++row) {
      EXPECT_EQ(cell_pattern(picture, row, kYellow), expected[row]) << "row " << row;
    }
  }
  EXPECT_EQ(run.title(), "dialwise (" + missing + " connecting...)");
  EXPECT_EQ(run.error_output(), "dialwise: " + silent.device() +
                                    ": no Fluke answered\n"
                                    "dialwise: " +
                                    missing +
                                    ": skipped: no such device\n"
                                    "dialwise: no Fluke found on " +
                                    silent.device() + ", " + missing + "\n");
  EXPECT_TRUE(run.running());  // it waits for a key
  run.key("space");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run.work_dir())) << "a log was made";
}

}  // namespace
}  // namespace dialwise::testing
