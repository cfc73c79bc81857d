// Graphic mode of the real program on the simulated meter: the window's size, where
// the big digits and the units land in the stacked, side-by-side and banner layouts
// (read back from the X server and compared with the layout and the digit font's own
// glyph metrics), and the program without its digit font. Screenshots of the three
// layouts go to build/screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/rounding.h"
#include "screen/presentation/layout_math.h"
#include "tests/support/graphic_check.h"
#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const std::string kDigitFont = std::filesystem::path(DIALWISE_EXE).parent_path() / "unit.ttf";

// ---- The program on the simulator ----

class GraphicMode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!X11Session().ok()) GTEST_SKIP() << "no X display: run under xvfb-run";
    ASSERT_TRUE(font.ok()) << kDigitFont;
  }

  // Starts the program on the simulator.
  // A simulator fed line by line, or one that repeats a line of a file.
  void start(ProgramOptions options = {}, const std::string& line_file = "") {
    if (line_file.empty()) {
      sim.emplace(std::vector<std::string>{"--stdin", "--rate", "20"}, /*stdin_pipe=*/true);
    } else {
      sim.emplace(std::vector<std::string>{"--file", line_file, "--rate", "20"});
    }
    ASSERT_FALSE(sim->device().empty());
    options.args = {sim->device(), "-nolog"};
    run.emplace(std::move(options));
    ASSERT_TRUE(run->started());
  }

  void send(const Reading& reading) { sim->feed(reading.line + "\r\n"); }

  // Waits until the window shows the reading as it should at this size; the last
  // picture is kept as a screenshot when a name is given.
  void expect_reading_shown(const Reading& reading, int width, int height,
                            const std::string& screenshot = "") {
    SCOPED_TRACE(reading.line + " at " + std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(run->wait_for_title(reading.title_part)) << run->title();
    const XWindowId window = run->wait_for_window();
    ASSERT_NE(window, 0u);
    Capture shot;
    std::vector<std::string> wrong{"never captured"};
    wait_until(
        [&] {
          shot = run->x().capture(window);
          if (shot.width != width || shot.height != height) {
            wrong = {"window is " + std::to_string(shot.width) + "x" + std::to_string(shot.height)};
            return false;
          }
          wrong = check_picture(shot, reading, font);
          return wrong.empty();
        },
        nullptr, seconds(8));
    if (!screenshot.empty()) shot.write_png(screenshot_path(screenshot));
    EXPECT_TRUE(wrong.empty()) << joined(wrong);
  }

  // As a user drags the window's border.
  void resize(int width, int height) {
    const XWindowId window = run->wait_for_window();
    ASSERT_NE(window, 0u);
    run->x().resize(window, width, height);
  }

  DigitFont font{kDigitFont};
  std::optional<MeterSim> sim;
  std::optional<ProgramRun> run;
};

TEST_F(GraphicMode, WindowIsThreeQuartersOfTheDesktopInEachDimension) {
  start();
  X11Session& x = run->x();
  const Capture desktop = x.capture_root();
  const int desktop_w = desktop.width;
  const int desktop_h = desktop.height;
  const int width = static_cast<int>(round_half_even(0.75 * desktop_w));
  const int height = static_cast<int>(round_half_even(0.75 * desktop_h));
  ASSERT_TRUE(run->wait_for_title(" | "));
  EXPECT_TRUE(run->wait_for_size(width, height)) << desktop_w << "x" << desktop_h;
  // Centred on the desktop.
  const WindowPlace place = x.place(run->wait_for_window());
  EXPECT_EQ(place.x, (desktop_w - width) / 2);
  EXPECT_EQ(place.y, (desktop_h - height) / 2);
}

// One case per layout: the size the user gives the window (none: as it starts).
struct LayoutCase {
  const char* name;
  std::optional<std::pair<int, int>> user_size;
  LayoutKind kind;
};

TEST_F(GraphicMode, DigitsEndAtTheirRightEdgeAndStayInsideTheWindowInEveryLayout) {
  start();
  ASSERT_NE(run->wait_for_window(), 0u);
  ASSERT_TRUE(run->wait_for_title(" | "));
  const WindowPlace first = run->x().place(run->wait_for_window());
  const LayoutCase cases[] = {
      {"stacked", std::nullopt, LayoutKind::stacked},
      // Wide and low, as a user drags it: ratio 2.75 and 7.86.
      {"side_by_side", std::pair{1100, 400}, LayoutKind::side_by_side},
      {"banner", std::pair{1100, 140}, LayoutKind::banner},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [width, height] = c.user_size.value_or(std::pair{first.width, first.height});
    ASSERT_EQ(layout_of(width, height).kind, c.kind);
    if (c.user_size) resize(width, height);
    for (const Reading* reading : {&kVolts, &kMilliamps, &kMains}) {
      send(*reading);
      expect_reading_shown(*reading, width, height,
                           reading == &kMains ? std::string("graphic_") + c.name : "");
    }
  }
}

TEST_F(GraphicMode, BackToATallWindowTheReadingsAreStackedAgain) {
  // A reading in every pass of the loop, so a frame of the old layout is often shown
  // (and reshapes the window to its shape) between a resize and the rebuild.
  TempDir dir;
  const std::string lines = dir.path() + "/mains.txt";
  std::ofstream(lines) << kMains.line << "\r\n";
  start({}, lines);
  ASSERT_TRUE(run->wait_for_title(kMains.title_part));
  const WindowPlace first = run->x().place(run->wait_for_window());
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    resize(1100, 140);
    expect_reading_shown(kMains, 1100, 140);
    resize(first.width, first.height);
    expect_reading_shown(kMains, first.width, first.height);
  }
}

TEST_F(GraphicMode, AWindowLowerThanALineOfTextGetsA22PixelSurfaceAndTakesItsShape) {
  start();
  ASSERT_TRUE(run->wait_for_title(" | "));
  resize(1000, 12);
  send(kMains);
  // The surface is 1000 x 22 (a banner with 30-pixel digits); the window follows it.
  EXPECT_TRUE(run->wait_for_size(1000, 22)) << run->x().place(run->wait_for_window()).height;
  expect_reading_shown(kMains, 1000, 22);
}

// Without its digit font the program reports "Invalid handle" for every use of it:
// each measurement of a digit font's height while the layout is rebuilt, and the
// selection of both digit fonts whenever a reading is drawn. Answering Yes to each
// box lets it go on; the values are then drawn in the font the surface had.
TEST_F(GraphicMode, WithoutTheDigitFontEachUseOfItAsksAndYesGoesOn) {
  TempDir dir;
  const std::string copy = dir.path() + "/dialwise";
  std::filesystem::copy_file(DIALWISE_EXE, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  ASSERT_FALSE(std::filesystem::exists(dir.path() + "/unit.ttf"));
  ProgramOptions options;
  options.executable = copy;
  start(options);

  const std::string box_title = "Unhandled Error #258 - dialwise";
  auto reports = [&] {
    const std::string text = run->error_output();
    int count = 0;
    for (size_t at = text.find(box_title); at != std::string::npos;
         at = text.find(box_title, at + 1))
      ++count;
    return count;
  };
  int boxes = 0;
  // Answers every box until the condition holds with no box up and all reports answered.
  auto answer_until = [&](const std::function<bool()>& done) {
    return wait_until(
        [&] {
          const XWindowId box = run->wait_for_other_window(box_title, std::chrono::milliseconds(0));
          if (box == 0) return done() && reports() == boxes;
          xdotool_key(box, {"y"});
          ++boxes;
          wait_until([&] { return !run->x().exists(box); }, nullptr);
          return false;
        },
        nullptr, seconds(20));
  };

  // Two rebuilds of the stacked layout: INIT's, and the first pass's (the graphic
  // screen changed the window's size). Each measures the digit fonts four times (the
  // margin twice, then each value's top), then its frame selects each digit font once.
  ASSERT_TRUE(answer_until([&] {
    return reports() >= 12 && run->title().find(" | ") != std::string::npos;
  })) << boxes
      << " boxes";
  EXPECT_FALSE(wait_until([&] { return reports() > 12; }, nullptr, std::chrono::milliseconds(300)));
  EXPECT_EQ(boxes, 12);
  // Each reading asks twice more, and the program goes on with it.
  for (const Reading* reading : {&kVolts, &kMains}) {
    const int before = boxes;
    send(*reading);
    EXPECT_TRUE(answer_until([&] {
      return run->title().find(reading->title_part) != std::string::npos;
    })) << run->title();
    EXPECT_FALSE(wait_until([&] { return reports() > before + 2; }, nullptr,
                            std::chrono::milliseconds(300)));
    EXPECT_EQ(boxes - before, 2) << reading->line;
  }
  const std::string errors = run->error_output();
  size_t measuring = 0, selecting = 0;
  for (size_t at = errors.find("measuring the height of font 0"); at != std::string::npos;
       at = errors.find("measuring the height of font 0", at + 1))
    ++measuring;
  for (size_t at = errors.find("selecting font 0"); at != std::string::npos;
       at = errors.find("selecting font 0", at + 1))
    ++selecting;
  EXPECT_EQ(measuring, 8u);
  EXPECT_EQ(selecting, 8u);
  EXPECT_NE(errors.find("Invalid handle"), std::string::npos);
  run->screenshot("graphic_without_digit_font");
  EXPECT_TRUE(run->running());
  run->key("Escape");
  EXPECT_EQ(run->wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
