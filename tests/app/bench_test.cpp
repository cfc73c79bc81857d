// The bench's options and what a crossing does, on fakes: the limits and the scale
// from the command line (and the clear errors of values that cannot be read), one
// bell per crossing unless --quiet, and the user's program started with the event in
// its environment, never twice at once and at most once a second, a failure told once.
#include "app/bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/extras_keys.h"
#include "platform/program_starter.h"
#include "readings/limits.h"
#include "readings/reading_run.h"
#include "readings/shown_value.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

// Records what would be started; a test says whether it still runs or fails.
class RecordingStarter final : public platform::ProgramStarter {
 public:
  // Every call is recorded, even one told to fail, so a test can count the tries as well as the
  // starts. The returned text is the reason for a failure; empty means the program was started.
  std::string start(const std::string& program,
                    const platform::EnvironmentAdditions& added) override {
    programs.push_back(program);
    // Copied into a map so that a test can look a variable up by name. Entry n here belongs to
    // entry n of programs.
    environments.emplace_back(added.begin(), added.end());
    return failure;
  }
  bool running() override { return still_running; }

  std::vector<std::string> programs;
  std::vector<std::map<std::string, std::string>> environments;
  std::string failure;
  bool still_running = false;
};

class Bench : public ::testing::Test {
 protected:
  // The program keeps only a pointer to the starter, which is a member of this fixture, so
  // TearDown takes it back before the starter is destroyed.
  void SetUp() override { platform::use_program_starter(&starter); }
  void TearDown() override { platform::use_program_starter(nullptr); }

  // Gives the result of read_bench_options(): false when a value cannot be read. A test that reads
  // a second command line calls reset_program_state() first.
  bool options(const std::string& arguments) {
    fake.process.command = "/opt/meters/dialwise " + arguments;
    return read_bench_options();
  }
  // The reading arrives as the main loop takes it: the run, then the alarm.
  void arrive(const std::string& line) {
    const Reading reading = testing::reading_from_line(line);
    reading_run().take(reading);
    follow_alarm(reading);
    // The clock moves on only after the reading has been handled, so consecutive readings lie 300
    // ms apart and the first is taken at the starting time.
    fake.clock.ms += 300;
  }
  // Counts over the whole recording of the screen, not since the last call.
  int bells() const {
    const auto& calls = screen.screen.calls;
    return static_cast<int>(std::count(calls.begin(), calls.end(), "beep"));
  }

  testing::FakeServices fake;
  testing::ScopedFakeScreen screen;
  RecordingStarter starter;
};

TEST_F(Bench, LimitsAndScaleComeFromTheCommandLine) {
  // The suffixes scale the number: 3m is 0.003, 12k is 12000, and the offset -1.5m is -0.0015.
  ASSERT_TRUE(options("com1 --low=3m --high=12k --scale=10,-1.5m,A --quiet --on-top"));
  EXPECT_DOUBLE_EQ(alarm_band().low().value(), 3e-3);
  EXPECT_DOUBLE_EQ(alarm_band().high().value(), 12e3);
  ASSERT_TRUE(shown_settings().scale.has_value());
  EXPECT_DOUBLE_EQ(shown_settings().scale->offset, -1.5e-3);
  EXPECT_EQ(shown_settings().scale->unit, "A");
  EXPECT_TRUE(bench_options().quiet);
  EXPECT_TRUE(bench_options().on_top);
  EXPECT_FALSE(bench_options().fullscreen);
}

TEST_F(Bench, ValuesThatCannotBeReadStopTheProgramWithTheReason) {
  const struct {
    const char* arguments;
    const char* told;
  } cases[] = {
      {"com1 --low=abc", "--low=abc: not a number"},
      {"com1 --high=4.2V", "--high=4.2V: not a number"},
      {"com1 --low=5 --high=4", "--low=5 lies above --high=4"},
      {"com1 --scale=10,0", "--scale=10,0: give GAIN,OFFSET,UNIT"},
      {"com1 --scale=0,0,A", "--scale=0,0,A: give GAIN,OFFSET,UNIT"},
      {"com1 --scale=x,0,A", "--scale=x,0,A: give"},
      {"com1 --on-alarm", "--on-alarm needs the name of a program"},
  };
  for (const auto& c : cases) {
    reset_program_state();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(options(c.arguments)) << c.arguments;
    const std::string told = ::testing::internal::GetCapturedStderr();
    // Looks for a part of the message only; the case with --scale=x,0,A gives no more than its
    // beginning.
    EXPECT_NE(told.find(c.told), std::string::npos) << c.arguments << ": " << told;
  }
}

TEST_F(Bench, OneBellPerCrossingAndNoneWhenQuiet) {
  ASSERT_TRUE(options("com1 --low=3 --high=4.2"));
  for (const char* line :
       {"+3.5000E+0 VDC", "+4.3000E+0 VDC", "+4.4000E+0 VDC", "+1E+9 VDC", "+3.9000E+0 VDC",
        "+2.9000E+0 VDC", "+2.8000E+0 VDC", "+4.5000E+0 VDC"}) {
    arrive(line);
  }
  // The three are 4.3 (above high), 2.9 (below low) and 4.5, which goes from low straight to high
  // without a reading in between. 4.4, 1E+9 and 2.8 add none.
  EXPECT_EQ(bells(), 3);
  EXPECT_EQ(alarm_band().crossings(), 3);
  EXPECT_EQ(alarm_band().alarm(), Alarm::kHigh);

  reset_program_state();
  // The three beeps of the first half would otherwise still be counted by bells() below.
  screen.screen.calls.clear();
  ASSERT_TRUE(options("com1 --high=4.2 --quiet"));
  arrive("+4.3000E+0 VDC");
  EXPECT_EQ(alarm_band().crossings(), 1);
  EXPECT_EQ(bells(), 0);
}

TEST_F(Bench, TheUsersProgramGetsTheEventInItsEnvironment) {
  ASSERT_TRUE(options("com1 --high=4.2 --on-alarm /usr/local/bin/page-me"));
  arrive("+4.0000E+0 VDC");
  EXPECT_TRUE(starter.programs.empty());
  arrive("+4.5000E+0 VDC");
  ASSERT_EQ(starter.programs.size(), 1u);
  EXPECT_EQ(starter.programs[0], "/usr/local/bin/page-me");
  const std::map<std::string, std::string>& env = starter.environments[0];
  EXPECT_EQ(env.at("DIALWISE_ALARM"), "high");
  EXPECT_EQ(env.at("DIALWISE_ALARM_VALUE"), "4.5");
  EXPECT_EQ(env.at("DIALWISE_ALARM_UNIT"), "V");
  // The time itself varies, so only its length is compared: 29 characters, with milliseconds and
  // the offset from UTC.
  EXPECT_EQ(env.at("DIALWISE_ALARM_TIME").size(),
            std::string("2025-12-13T15:45:02.000+01:00").size())
      << env.at("DIALWISE_ALARM_TIME");
}

TEST_F(Bench, OneProgramAtATimeAndAtMostOneStartASecond) {
  ASSERT_TRUE(options("com1 --low=1 --on-alarm page-me"));
  arrive("+0.5000E+0 VDC");  // crossing 1: started
  arrive("+1.5000E+0 VDC");
  arrive("+0.5000E+0 VDC");  // crossing 2, 600 ms after the start: not again
  EXPECT_EQ(starter.programs.size(), 1u);
  // Crossing 3 comes 2200 ms after the first start, so the one-second limit no longer holds it
  // back and only the running program can.
  fake.clock.ms += 1000;
  starter.still_running = true;
  arrive("+1.5000E+0 VDC");
  arrive("+0.5000E+0 VDC");  // crossing 3: the first still runs
  EXPECT_EQ(starter.programs.size(), 1u);
  starter.still_running = false;
  arrive("+1.5000E+0 VDC");
  arrive("+0.5000E+0 VDC");  // crossing 4: started
  EXPECT_EQ(starter.programs.size(), 2u);
  EXPECT_EQ(starter.environments[1].at("DIALWISE_ALARM"), "low");
  // Crossings count whether or not a program was started for them: four crossings, two starts.
  EXPECT_EQ(alarm_band().crossings(), 4);
}

TEST_F(Bench, AProgramThatCannotStartIsToldOnce) {
  ASSERT_TRUE(options("com1 --high=1 --on-alarm no-such-program"));
  starter.failure = "No such file or directory";
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    // Brings the value back below the limit, so that the next reading is a new crossing.
    arrive("+0.5000E+0 VDC");
    arrive("+1.5000E+0 VDC");
    // With the two readings this puts 1600 ms between crossings, so the one-second limit
    // suppresses no try.
    fake.clock.ms += 1000;
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(starter.programs.size(), 3u);  // tried at each crossing
  // Compared whole: a second message from the later tries would fail here.
  EXPECT_EQ(told,
            "dialwise: --on-alarm no-such-program: cannot start it: No such file or directory\n");
}

TEST_F(Bench, TheKeysSetTheLimitsFromTheReadingOnShowAndRResetsTheCounts) {
  ASSERT_TRUE(options("com1"));
  arrive("+2.0000E+0 VDC");
  handle_extras_key("]", fake.clock.ms);  // high at 2 V
  arrive("+1.0000E+0 VDC");
  handle_extras_key("[", fake.clock.ms);  // low at 1 V
  EXPECT_DOUBLE_EQ(alarm_band().high().value(), 2.0);
  EXPECT_DOUBLE_EQ(alarm_band().low().value(), 1.0);
  EXPECT_EQ(alarm_band().unit(), "V");
  arrive("+2.5000E+0 VDC");
  // Only 2.5 counts. Setting a limit at the very value on show was no crossing.
  EXPECT_EQ(alarm_band().crossings(), 1);
  handle_extras_key("r", fake.clock.ms);
  EXPECT_EQ(alarm_band().crossings(), 0);
  EXPECT_EQ(alarm_band().alarm(), Alarm::kHigh);  // the reading is still above
  handle_extras_key("\\", fake.clock.ms);
  EXPECT_FALSE(alarm_band().active());
  // The alarm ends with the limits, at the key press and without waiting for another reading.
  EXPECT_EQ(alarm_band().alarm(), Alarm::kNone);
}

}  // namespace
}  // namespace dialwise
