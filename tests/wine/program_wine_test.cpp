// dialwise.exe under Wine on the simulator behind COM7: the identification and the
// readings in the title (µ and Ω through the Unicode title), the program's icon on its
// window, the red screen when no meter answers, a port another monitor holds, -nolog,
// and the ways the program ends: Esc, the close button (WM_CLOSE) and Ctrl+Break, each
// with exit code 0 and the port free again.
#include <filesystem>
#include <string>

#include "tests/support/text_screen.h"
#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const Rgb kRed{170, 0, 0};
const Rgb kYellow{255, 255, 85};

using WineProgram = WineTest;

TEST_F(WineProgram, TheTitleShowsTheIdentificationThenEachReading) {
  start({"COM7", "-nolog"});
  struct Case {
    std::string line;
    std::string title;  // UTF-8, as the desktop shows it
  };
  const Case cases[] = {
      {"+1.2345E+0 VDC", "dialwise (COM7) 45, 0, 1.6 D1.6 | +1.2345V"},
      {"+4.7000E+3 OHMS", "dialwise (COM7) 45, 0, 1.6 D1.6 | +4.7000k\xCE\xA9"},
      {"-12.345E-6 AAC, +50.002E+0 FREQ",
       "dialwise (COM7) 45, 0, 1.6 D1.6 | -12.345\xC2\xB5"
       "A / +50.002Hz"},
  };
  for (const Case& c : cases) {
    sim->feed(c.line + "\r\n");
    EXPECT_TRUE(wait_for_unicode_title(*run, c.title)) << c.line << ": " << unicode_title(*run);
    EXPECT_EQ(unicode_title(*run), c.title);
  }
  // The window carries the program's icon (Wine hands the class icon to the desktop).
  EXPECT_FALSE(run->x().cardinals(run->wait_for_window(), "_NET_WM_ICON").empty());
}

TEST_F(WineProgram, AComPortWithoutAMeterGivesTheRedScreenAndAKeyEndsIt) {
  start_sim({"--no-answer"}, false);
  start_program({"COM7"});
  ASSERT_TRUE(run->wait_for_title("dialwise (COM7 connecting...)", seconds(30))) << run->title();
  Capture shot;
  const bool red = wait_until(
      [&] {
        shot = run->x().capture_on_top(run->wait_for_window());
        return whole_screen_in(shot, kRed) &&
               cell_pattern(shot, 5, kYellow) == text_pattern(15, "Fluke Not Found on COM7 !") &&
               cell_pattern(shot, 7, kYellow) ==
                   text_pattern(12, "Please check port and try again");
      },
      nullptr, seconds(30));
  shot.write_png(screenshot_path("wine_meter_link_no_device"));
  EXPECT_TRUE(red) << "no red screen with its two lines";
  EXPECT_EQ(run->title(), "dialwise (COM7 connecting...)");
  EXPECT_TRUE(run->running());  // it waits for a key
  ASSERT_TRUE(type_key(run->wait_for_window(), "space"));
  EXPECT_EQ(run->wait_exit(seconds(20)), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run->work_dir())) << "a log was made";
}

TEST_F(WineProgram, APortThatAnotherMonitorHoldsIsRefusedWhileTheFirstGoesOn) {
  start({"COM7", "-nolog"});
  ProgramRun second(wine_program({"COM7", "-nolog"}));
  ASSERT_TRUE(second.wait_for_title("dialwise (COM7 connecting...)", seconds(30)));
  const bool red = wait_until(
      [&] { return whole_screen_in(second.x().capture_on_top(second.wait_for_window()), kRed); },
      nullptr, seconds(30));
  EXPECT_TRUE(red) << "the second monitor did not report the port";
  sim->feed("+1.2345E+0 VDC\r\n");
  EXPECT_TRUE(run->wait_for_title("| +1.2345V")) << run->title();
  ASSERT_TRUE(type_key(second.wait_for_window(), "Return"));
  EXPECT_EQ(second.wait_exit(seconds(20)), 0);
}

TEST_F(WineProgram, WithNologNoFileIsMade) {
  start({"COM7", "-nolog"});
  sim->feed("+1.2345E+0 VDC\r\n");
  ASSERT_TRUE(run->wait_for_title("| +1.2345V"));
  ASSERT_TRUE(type_key(run->wait_for_window(), "Escape"));
  EXPECT_EQ(run->wait_exit(seconds(20)), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run->work_dir()));
}

// How the user ends the program, and then a second run finds the port free.
struct Ending {
  const char* name;
  void (*act)(ProgramRun& run);
};

TEST_F(WineProgram, EscTheCloseButtonAndCtrlBreakEndWithCodeZeroAndFreeThePort) {
  const Ending endings[] = {
      {"Esc", [](ProgramRun& run) { ASSERT_TRUE(type_key(run.wait_for_window(), "Escape")); }},
      // The desktop's close button: WM_DELETE_WINDOW, which Windows turns into WM_CLOSE.
      {"close button", [](ProgramRun& run) { run.x().send_delete_window(run.wait_for_window()); }},
      {"Ctrl+Break",
       [](ProgramRun& run) { ASSERT_TRUE(type_key(run.wait_for_window(), "ctrl+Break")); }},
  };
  start_sim();
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    start_program({"COM7"});
    ASSERT_TRUE(run->wait_for_title("dialwise (COM7) 45", seconds(30))) << run->title();
    sim->feed("+1.2345E+0 VDC\r\n");
    ASSERT_TRUE(run->wait_for_title("| +1.2345V"));
    ending.act(*run);
    EXPECT_EQ(run->wait_exit(seconds(20)), 0);
    // Every piece reached the files before the end: header and one record.
    const std::string csv = read_file(only_file_with_suffix(run->work_dir(), ".csv"));
    EXPECT_EQ(csv.substr(0, 37), "Rec,Date,Time,Val1,Unit1,Val2,Unit2\r\n");
    EXPECT_NE(csv.find(",+1.2345,V,,\r\n"), std::string::npos) << csv;
    run.reset();  // the next round opens the same port again
  }
}

}  // namespace
}  // namespace dialwise::testing
