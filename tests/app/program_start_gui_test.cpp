// The real program's start: the usage screen, its name, and the ways it ends.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const Rgb kBrightWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

TEST(ProgramStart, UsageScreenThenAnyKeyEndsWithExitCodeZero) {
  ProgramRun run({});
  ASSERT_TRUE(run.started());
  ASSERT_NE(run.wait_for_window(), 0u);
  ASSERT_TRUE(run.wait_for_size(456, 192));  // 57 x 12 cells of 8 x 16
  ASSERT_TRUE(run.wait_for_title("dialwise"));
  EXPECT_EQ(run.title(), "dialwise");
  // The usage text is bright white on black from row 4 (pixel rows 48 to 63): the
  // first line's "U" begins in column 2.
  Capture shot;
  auto white_in_row_4 = [&] {
    shot = run.screenshot("usage");
    for (int y = 48; y < 64; ++y) {
      for (int x = 8; x < 16; ++x) {
        if (shot.width > x && shot.at(x, y) == kBrightWhite) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(wait_until(white_in_row_4, [] {}));
  EXPECT_EQ(shot.at(4, 20), kBlack);
  EXPECT_TRUE(run.running());
  run.key("space");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run.work_dir()));  // no log without a port
}

TEST(ProgramStart, ACopyNamedMeter45TitlesItselfMeter45) {
  TempDir dir;
  const std::string copy = dir.path() + "/meter45";
  std::filesystem::copy_file(DIALWISE_EXE, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  ProgramOptions options;
  options.executable = copy;
  ProgramRun run(options);
  ASSERT_TRUE(run.wait_for_title("meter45"));
  EXPECT_EQ(run.title(), "meter45");
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(ProgramStart, EscCloseButtonAndSignalsEachEndWithExitCodeZero) {
  {
    ProgramRun run({});
    ASSERT_NE(run.wait_for_window(), 0u);
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
  }
  {
    ProgramRun run({});
    const XWindowId window = run.wait_for_window();
    ASSERT_NE(window, 0u);
    run.x().send_delete_window(window);
    EXPECT_EQ(run.wait_exit(), 0);
  }
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    ProgramRun run({});
    ASSERT_NE(run.wait_for_window(), 0u);
    run.signal(number);
    EXPECT_EQ(run.wait_exit(), 0) << number;
  }
}

}  // namespace
}  // namespace dialwise::testing
