// The real program's window on the X server: Ctrl+Break typed into it ends the
// program in every state, as the close button does (exit code 0, the logs complete);
// and a window that is not on screen (unmapped, as a window manager leaves it when
// the user minimises it or it sits on another workspace) stops nothing: readings are
// logged with their own times and the web page answers.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string local_time_text() {
  const time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

TEST(CtrlBreak, EndsTheProgramInEveryState) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  struct Case {
    const char* state;
    std::vector<std::string> args;
    std::function<void(ProgramRun&, const std::string& dir)> reach;  // the state, then the keys
    const char* keys;
  };
  auto title_has = [](const std::string& part) {
    return [part](ProgramRun& run, const std::string&) {
      ASSERT_TRUE(run.wait_for_title(part)) << run.title();
    };
  };
  const Case cases[] = {
      // clang-format off
      {"usage", {}, title_has("dialwise"), "ctrl+Pause"},
      {"meter not found", {"COM9"}, title_has("connecting..."), "ctrl+Pause"},
      {"graphic mode", {sim.device()}, title_has(" | "), "ctrl+Pause"},
      // A table shows the title with the first reading.
      {"table mode", {sim.device(), "-rows5"},
       // clang-format on
       [&](ProgramRun& run, const std::string& dir) {
         ASSERT_TRUE(
             wait_until([&] { return !only_file_with_suffix(dir, ".csv").empty(); }, [] {}));
         sim.feed("+1.0000E+0 VDC\n");
         title_has(" | +1.0000V")(run, dir);
       },
       "Break"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ProgramOptions options;
    options.args = c.args;
    options.env = {{"COM9", "/dev/nonexistent-dialwise-com9"}};
    ProgramRun run(options);
    ASSERT_NE(run.wait_for_window(), 0u);
    c.reach(run, run.work_dir());
    // The meter-not-found screen waits for a key once it has beeped.
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(run.running());
    run.key(c.keys);
    EXPECT_EQ(run.wait_exit(), 0) << run.error_output();
  }
}

TEST(CtrlBreak, EndsTheProgramWhileAnErrorBoxWaits) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  TempDir dir;
  take_log_names(dir.path());
  ProgramOptions options;
  options.args = {sim.device()};
  options.work_dir = dir.path();
  ProgramRun run(options);
  const XWindowId box = run.wait_for_other_window("Unhandled Error #53");
  ASSERT_NE(box, 0u) << run.title();
  xdotool_key(box, {"ctrl+Pause"});
  EXPECT_EQ(run.wait_exit(), 0);
  // It ended at the box, as No would: the CSV file was never made.
  EXPECT_EQ(only_file_with_suffix(dir.path(), ".csv"), "");
}

TEST(HiddenWindow, ReadingsAreLoggedWithTheirOwnTimesAndThePageAnswers) {
  WebProgramOptions options;
  options.sim_stdin = true;
  options.sim_options = {"--stdin", "--rate", "50"};
  WebProgram program(options);
  ASSERT_TRUE(program.started());
  ProgramRun& run = program.run();
  const XWindowId window = run.wait_for_window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(run.wait_for_title(" | "));
  ASSERT_TRUE(program.wait_for_listener());
  const std::string log = only_file_with_suffix(run.work_dir(), ".log");
  ASSERT_FALSE(log.empty());

  // Minimised: the window leaves the screen, and the user's resize comes while it is away.
  run.x().unmap(window);
  ASSERT_TRUE(wait_until([&] { return !run.x().place(window).viewable; }, [] {}));
  run.x().resize(window, 700, 500);
  const std::string values[] = {"+1.1111E+0 VDC", "+2.2222E+0 VDC", "+3.3333E+0 VDC"};
  std::vector<std::string> fed_at;
  for (const std::string& value : values) {
    fed_at.push_back(local_time_text());
    program.sim().feed(value + "\n");
    const std::string shown = value.substr(0, 7) + "V";
    ASSERT_TRUE(run.wait_for_title(shown, seconds(3))) << run.title();
    ASSERT_TRUE(wait_until([&] { return count_crlf_lines(log) == static_cast<int>(fed_at.size()); },
                           [] {}, seconds(3)))
        << read_file(log);
    const std::string page = http_exchange(program.port(), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_NE(page.find(value.substr(0, 7)), std::string::npos) << page;
    std::this_thread::sleep_for(milliseconds(1100));  // the next one in another second
  }
  EXPECT_FALSE(run.x().place(window).viewable) << "still away all that time";
  const std::string text = read_file(log);
  for (size_t i = 0; i < fed_at.size(); ++i) {
    const std::string line = text.substr(i * 58, 58);
    SCOPED_TRACE(line);
    // The time of the line is when it came (or the second after, at a boundary).
    const std::string logged = line.substr(11, 8);
    EXPECT_TRUE(logged == fed_at[i] || logged > fed_at[i]) << fed_at[i];
    if (i + 1 < fed_at.size()) {
      EXPECT_LT(logged, fed_at[i + 1]);
    }
  }
  run.x().map(window);
  ASSERT_TRUE(run.wait_for_size(700, 500)) << "rebuilt at the user's size while away";
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
