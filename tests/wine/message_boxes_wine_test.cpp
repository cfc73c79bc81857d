// Windows' own message boxes of dialwise.exe under Wine: the box with one OK button
// (the answers of a program without a console, and the error at start), and the
// default error report of a program without its digit font (Yes goes on, No ends
// the program). The error at start itself needs a Windows without version.dll, which
// Wine cannot be made into (its own libraries need it); its path is tested on its own.
#include <filesystem>
#include <string>

#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

using WineMessageBoxes = WineTest;

// Started from its icon, the program has no console: --help shows its text in a box
// with one OK button instead (the same box as the error at start).
TEST_F(WineMessageBoxes, WithoutAConsoleTheHelpComesInABoxWithOneOk) {
  ProgramOptions options;
  options.executable = "/bin/sh";
  // Standard output closed: Windows hands the program no output handle.
  options.args = {"-c", "exec /usr/bin/wine '" + windows_path(DIALWISE_WIN_EXE) + "' --help >&-"};
  run.emplace(std::move(options));
  const XWindowId box = run->wait_for_other_window("dialwise", seconds(30));
  ASSERT_NE(box, 0u) << run->error_output();
  run->x().capture_on_top(box).write_png(screenshot_path("wine_help_box"));
  EXPECT_EQ(run->wait_for_window(std::chrono::milliseconds(0)), box);  // no other window
  EXPECT_TRUE(run->running());                                         // until the box is answered
  ASSERT_TRUE(type_key(box, "Return"));
  EXPECT_EQ(run->wait_exit(seconds(20)), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run->work_dir()));
}

TEST_F(WineMessageBoxes, WithoutTheDigitFontTheReportAsksYesGoesOnAndNoEnds) {
  TempDir dir;
  const std::string copy = dir.path() + "/dialwise.exe";
  std::filesystem::copy_file(DIALWISE_WIN_EXE, copy);
  ASSERT_FALSE(std::filesystem::exists(dir.path() + "/unit.ttf"));
  start_sim();
  start_program({"COM7", "-nolog"}, copy);
  const std::string box_title = "Unhandled Error #258 - dialwise";
  // The first measurement of the missing font asks; Yes goes on to the next one.
  const XWindowId first = run->wait_for_other_window(box_title, seconds(30));
  ASSERT_NE(first, 0u) << run->error_output();
  run->x().capture_on_top(first).write_png(screenshot_path("wine_error_box"));
  ASSERT_TRUE(type_key(first, "y"));
  ASSERT_TRUE(wait_until([&] { return !run->x().exists(first); }, nullptr, seconds(10)));
  const XWindowId second = run->wait_for_other_window(box_title, seconds(20));
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(run->running());
  // No ends the program there and then, through its normal end.
  ASSERT_TRUE(type_key(second, "n"));
  EXPECT_EQ(run->wait_exit(seconds(20)), 0);
  // Standard error is a text stream on Windows: its lines end in CR LF.
  std::string errors = run->error_output();
  std::erase(errors, '\r');
  EXPECT_NE(errors.find(box_title + "\nmeasuring the height of font 0\nInvalid handle\nContinue?"),
            std::string::npos)
      << errors;
}

}  // namespace
}  // namespace dialwise::testing
