// A real run captured and played back: the program on the simulator with --capture
// writes every byte both ways as it happens; the same program on replay:FILE (as fast
// as it takes it, and at the recorded pace) writes the same log and CSV bytes apart
// from the time stamps, and its reading goes stale when the file ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "meter/capture_format.h"
#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const std::string kIdent = " 45, 0, 1.6 D1.6";

ProgramOptions program(std::vector<std::string> args) {
  ProgramOptions options;
  options.args = std::move(args);
  return options;
}

// The log or CSV text with every date and time of day taken out.
std::string without_time_stamps(const std::string& text) {
  static const std::regex kTime(R"([0-9]{2}:[0-9]{2}:[0-9]{2})");
  static const std::regex kDate(R"([0-9]{2,4}[-/.][0-9]{2}[-/.][0-9]{2,4})");
  return std::regex_replace(std::regex_replace(text, kTime, "hh:mm:ss"), kDate, "date");
}

size_t count_lines(const std::string& text) {
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

struct RunFiles {
  std::string log;
  std::string csv;
};

RunFiles files_of(const std::string& directory) {
  return {read_file(only_file_with_suffix(directory, ".log")),
          read_file(only_file_with_suffix(directory, ".csv"))};
}

TEST(CaptureAndReplay, AReplayedRunWritesTheSameLogAndCsvApartFromTheTimeStamps) {
  TempDir keep;
  const std::string capture = keep.path() + "/run.cap";
  RunFiles original;
  {
    MeterSim sim({"--rate", "20", "--seed", "7"});
    ASSERT_FALSE(sim.device().empty());
    ProgramRun run(program({sim.device(), "--capture", capture}));
    ASSERT_TRUE(wait_until(
        [&] { return count_lines(read_file(only_file_with_suffix(run.work_dir(), ".csv"))) > 30; },
        [] {}, seconds(10)))
        << run.error_output();
    // Written as it happens: the capture holds the readings while the program runs.
    const CaptureFile live = read_capture(read_file(capture));
    EXPECT_EQ(live.error, "");
    ASSERT_GE(live.events.size(), 3u);
    EXPECT_EQ(live.events[0].direction, CaptureDirection::kToMeter);
    EXPECT_EQ(live.events[0].bytes, "*IDN?\r\n");
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
    original = files_of(run.work_dir());
    // The port word and the capture's file are no log of their own.
    EXPECT_EQ(std::filesystem::exists(run.work_dir() + "/" + capture), false);
  }
  const std::string text = read_file(capture);
  EXPECT_EQ(text.rfind("# dialwise capture 1\n", 0), 0u);
  EXPECT_NE(text.find(" < FLUKE, 45, 0, 1.6 D1.6\\r\\n=>\\r\\n\n"), std::string::npos);
  EXPECT_NE(text.find(" > FORMAT 2\\r\\n\n"), std::string::npos);
  ASSERT_GT(count_lines(original.csv), 30u);

  for (const char* speed : {"?speed=0", ""}) {
    SCOPED_TRACE(speed);
    const std::string port = "replay:" + capture + speed;
    ProgramRun run(program({port}));
    // The recorded identification, then every reading; stale once the file has ended.
    EXPECT_TRUE(wait_until([&] { return run.title().find("(no data)") != std::string::npos; },
                           [] {}, seconds(30)))
        << run.title() << run.error_output();
    EXPECT_EQ(run.title().rfind("dialwise (" + port + ")" + kIdent + " | ", 0), 0u) << run.title();
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
    const RunFiles replayed = files_of(run.work_dir());
    EXPECT_EQ(without_time_stamps(replayed.log), without_time_stamps(original.log));
    EXPECT_EQ(without_time_stamps(replayed.csv), without_time_stamps(original.csv));
  }
}

TEST(CaptureAndReplay, ACaptureThatCannotBePlayedGivesTheRedScreenWithTheReason) {
  TempDir dir;
  const std::string bad = dir.path() + "/bad.cap";
  write_file(bad, "# dialwise capture 1\n0.000 > *IDN?\\r\\n\n0.500 ? what\n");
  ProgramRun run(program({"replay:" + bad}));
  ASSERT_NE(run.wait_for_window(), 0u);
  EXPECT_TRUE(
      wait_until([&] { return run.error_output().find(bad + ": line 3: ") != std::string::npos; },
                 [] {}, seconds(10)))
      << run.error_output();
  run.key("space");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
