// The program reaches the X server every time it starts, also when it is started
// many times in a row (as a test suite or a script does).
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

TEST(WindowStart, ThirtyStartsInARowEachShowTheirWindow) {
  X11Session x;
  if (!x.ok()) GTEST_SKIP() << "no X display: run under xvfb-run";
  constexpr int kStarts = 30;
  int shown = 0;
  for (int start = 0; start < kStarts; ++start) {
    XWindowId window = 0;
    {
      ProgramRun run({});  // the usage screen: no meter needed
      window = run.wait_for_window();
      if (window != 0) {
        ++shown;
      } else {
        ADD_FAILURE() << "start " << start << ": no window; " << run.error_output();
      }
      run.signal(SIGTERM);
      EXPECT_EQ(run.wait_exit(), 0) << "start " << start;
    }
    // The server has let go of that program before the next one comes.
    if (window != 0) {
      EXPECT_TRUE(wait_until([&] { return !x.exists(window); }, nullptr));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(shown, kStarts);
}

}  // namespace
}  // namespace dialwise::testing
