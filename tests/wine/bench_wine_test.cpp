// The bench's limits and full screen in dialwise.exe under Wine: the digits in the
// alarm's red above the high limit and blue below the low one, read back from the
// screen with the title's marks; --fullscreen makes the window as large as the
// screen, F11 gives it back its size and takes it again.
#include <functional>

#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

constexpr Rgb kGreen{0, 170, 0};
constexpr Rgb kAlarmRed{255, 85, 85};
constexpr Rgb kAlarmBlue{85, 85, 255};

int count_all(const Capture& shot, Rgb colour) {
  int n = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) n += shot.at(x, y) == colour;
  }
  return n;
}

class WineBench : public WineTest {
 protected:
  // What the window shows once the condition holds.
  Capture shown_when(const std::function<bool(const Capture&)>& condition) {
    const XWindowId window = run->wait_for_window();
    Capture shot;
    wait_until([&] { return condition(shot = run->x().capture_on_top(window)); }, nullptr,
               seconds(15));
    return shot;
  }
};

TEST_F(WineBench, TheDigitsTakeTheAlarmColoursOutsideTheLimits) {
  start({"COM7", "-nolog", "--low=3", "--high=4.2", "--quiet"});
  const struct {
    const char* line;
    const char* title;
    Rgb colour;
    const char* screenshot;
  } steps[] = {
      {"+3.5000E+0 VDC", "| +3.5000V", kGreen, "wine_limits_inside"},
      {"+4.2001E+0 VDC", "| +4.2001V (HIGH)", kAlarmRed, "wine_limits_high"},
      {"+2.9999E+0 VDC", "| +2.9999V (LOW)", kAlarmBlue, "wine_limits_low"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.line);
    sim->feed(std::string(step.line) + "\n");
    ASSERT_TRUE(run->wait_for_title(step.title, seconds(15))) << run->title();
    const Capture shot =
        shown_when([&](const Capture& c) { return count_all(c, step.colour) > 1000; });
    shot.write_png(screenshot_path(step.screenshot));
    EXPECT_GT(count_all(shot, step.colour), 1000);
    for (Rgb other : {kGreen, kAlarmRed, kAlarmBlue}) {
      if (!(other == step.colour)) {
        EXPECT_EQ(count_all(shot, other), 0);
      }
    }
  }
  type_key(run->wait_for_window(), "Escape");
  EXPECT_EQ(run->wait_exit(seconds(15)), 0);
}

TEST_F(WineBench, FullScreenCoversTheScreenAndF11TogglesIt) {
  start({"COM7", "-nolog", "--fullscreen"});
  const Capture desktop = run->x().capture_root();
  EXPECT_TRUE(run->wait_for_size(desktop.width, desktop.height, seconds(15)))
      << desktop.width << "x" << desktop.height;
  ASSERT_TRUE(type_key(run->wait_for_window(), "F11"));
  EXPECT_TRUE(wait_until(
      [&] {
        const WindowPlace p = run->x().place(run->wait_for_window());
        return p.width > 0 && p.width < desktop.width && p.height < desktop.height;
      },
      nullptr, seconds(15)));
  ASSERT_TRUE(type_key(run->wait_for_window(), "F11"));
  EXPECT_TRUE(run->wait_for_size(desktop.width, desktop.height, seconds(15)));
  type_key(run->wait_for_window(), "Escape");
  EXPECT_EQ(run->wait_exit(seconds(15)), 0);
}

}  // namespace
}  // namespace dialwise::testing
