// The real program from its start screen to its loop: the connecting screen, the
// window of the chosen mode in the middle of the desktop, and Esc behind other keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;

const Rgb kYellow{255, 255, 85};
const Rgb kBlack{0, 0, 0};

ProgramOptions program(std::vector<std::string> args) {
  ProgramOptions options;
  options.args = std::move(args);
  return options;
}

struct Desktop {
  int width = 0;
  int height = 0;
};

Desktop desktop(X11Session& x) {
  const Capture root = x.capture_root();
  return {root.width, root.height};
}

// The window comes to the middle of the desktop (to the pixel, either way): it is
// centred a moment after it has its size.
void expect_centred(X11Session& x, XWindowId window, int width, int height) {
  const Desktop screen = desktop(x);
  WindowPlace place;
  wait_until(
      [&] {
        place = x.place(window);
        return std::abs(place.x - (screen.width - width) / 2) <= 1 &&
               std::abs(place.y - (screen.height - height) / 2) <= 1;
      },
      [] {}, milliseconds(3000));
  EXPECT_EQ(place.width, width);
  EXPECT_EQ(place.height, height);
  EXPECT_NEAR(place.x, (screen.width - width) / 2, 1);
  EXPECT_NEAR(place.y, (screen.height - height) / 2, 1);
}

// Which cells of a text row hold yellow: '#' with, ' ' without.
std::string yellow_cells(const Capture& shot, int row, int first, int count) {
  std::string cells;
  for (int column = first; column < first + count; ++column) {
    bool yellow = false;
    for (int y = (row - 1) * 16; y < row * 16 && !yellow; ++y) {
      for (int x = (column - 1) * 8; x < column * 8 && !yellow; ++x) {
        yellow = x < shot.width && y < shot.height && shot.at(x, y) == kYellow;
      }
    }
    cells.push_back(yellow ? '#' : ' ');
  }
  return cells;
}

TEST(ProgramSpine, TheConnectingScreenThenTheGraphicWindowInTheMiddle) {
  // A meter that takes half a second to answer leaves time to look.
  MeterSim sim({"--delay", "500"});
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program({sim.device()}));
  ASSERT_TRUE(run.wait_for_title("dialwise (" + sim.device() + " connecting...)"));
  const XWindowId window = run.wait_for_window();
  expect_centred(run.x(), window, 57 * 8, 12 * 16);
  // Row 5 from column 15: "Connecting on port <device> " in yellow on black.
  const std::string progress = "Connecting on port " + sim.device() + " ";
  std::string expected;
  for (char c : progress) expected.push_back(c == ' ' ? ' ' : '#');
  Capture shot;
  EXPECT_TRUE(wait_until(
      [&] {
        shot = run.x().capture_on_top(window);
        return yellow_cells(shot, 5, 15, static_cast<int>(progress.size())) == expected;
      },
      [] {}, milliseconds(2000)))
      << yellow_cells(shot, 5, 15, static_cast<int>(progress.size()));
  shot.write_png(screenshot_path("program_spine_connecting"));
  EXPECT_EQ(yellow_cells(shot, 5, 1, 14), std::string(14, ' '));
  EXPECT_EQ(shot.at(4, 4), kBlack);

  // Identified: the graphic window, three quarters of the desktop, in the middle.
  const Desktop screen = desktop(run.x());
  const int width = static_cast<int>(std::nearbyint(0.75 * screen.width));
  const int height = static_cast<int>(std::nearbyint(0.75 * screen.height));
  ASSERT_TRUE(run.wait_for_size(width, height));
  expect_centred(run.x(), run.wait_for_window(), width, height);
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(ProgramSpine, TableModeIsATextWindowOfItsRowsAndTheHeaderInTheMiddle) {
  MeterSim sim;
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program({sim.device(), "-r10"}));
  // Ten rows of readings and the header: 57 by 11 cells of 8 by 16.
  ASSERT_TRUE(run.wait_for_title("dialwise (" + sim.device() + ")"));
  ASSERT_TRUE(run.wait_for_size(57 * 8, 11 * 16));
  expect_centred(run.x(), run.wait_for_window(), 57 * 8, 11 * 16);
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(ProgramSpine, EscBehindOtherKeysStillEndsTheLoop) {
  MeterSim sim;
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program({sim.device(), "-r10"}));
  ASSERT_TRUE(run.wait_for_title(" | "));
  const XWindowId window = run.wait_for_window();
  // Keys other than Esc do nothing.
  xdotool_key(window, {"a", "space", "Return", "F1", "q"});
  EXPECT_FALSE(wait_until([&] { return !run.running(); }, [] {}, milliseconds(600)));
  // Keys are taken one per pass: Esc behind a row of others comes a few passes later.
  xdotool_key(window, {"1", "2", "3", "4", "5", "6", "Escape"});
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
