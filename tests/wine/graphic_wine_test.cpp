// Graphic mode of dialwise.exe under Wine: a window three quarters of the desktop's
// work area, and in the stacked, side-by-side and banner layouts the digits, units and
// modes where the layout puts them, read back from the screen (the same check as the
// Linux program's). Screenshots of the three layouts go to build/screenshots/wine_*.
#include <filesystem>
#include <utility>

#include "base/rounding.h"
#include "tests/support/graphic_check.h"
#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const std::string kDigitFont =
    (std::filesystem::path(DIALWISE_WIN_EXE).parent_path() / "unit.ttf").string();

class WineGraphic : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(font.ok()) << kDigitFont;
  }

  // Waits until the window shows the reading as it should at this size.
  void expect_reading_shown(const Reading& reading, int width, int height,
                            const std::string& screenshot = "") {
    SCOPED_TRACE(reading.line + " at " + std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(run->wait_for_title(reading.title_part)) << run->title();
    const XWindowId window = run->wait_for_window();
    Capture shot;
    std::vector<std::string> wrong{"never captured"};
    wait_until(
        [&] {
          shot = run->x().capture_on_top(window);
          if (shot.width != width || shot.height != height) {
            wrong = {"window is " + std::to_string(shot.width) + "x" + std::to_string(shot.height)};
            return false;
          }
          wrong = check_picture(shot, reading, font);
          return wrong.empty();
        },
        nullptr, seconds(15));
    if (!screenshot.empty()) shot.write_png(screenshot_path(screenshot));
    EXPECT_TRUE(wrong.empty()) << joined(wrong);
  }

  DigitFont font{kDigitFont};
};

TEST_F(WineGraphic, EachLayoutShowsTheReadingsWhereTheLayoutPutsThem) {
  start({"COM7", "-nolog"});
  const XWindowId window = run->wait_for_window();
  // Without a task bar the work area is the whole screen.
  const Capture desktop = run->x().capture_root();
  const int width = static_cast<int>(round_half_even(0.75 * desktop.width));
  const int height = static_cast<int>(round_half_even(0.75 * desktop.height));
  ASSERT_TRUE(run->wait_for_size(width, height)) << desktop.width << "x" << desktop.height;
  // The window's frame is centred: the client area exactly across, and down by half
  // of what the title bar adds above it (under Wine the X window is the client area).
  const WindowPlace place = run->x().place(window);
  EXPECT_EQ(place.x, (desktop.width - width) / 2);
  EXPECT_GE(place.y, (desktop.height - height) / 2);
  EXPECT_LE(place.y, (desktop.height - height) / 2 + 30);

  struct Case {
    const char* name;
    std::pair<int, int> size;  // as the user drags the window's border
    LayoutKind kind;
  };
  const Case cases[] = {
      {"stacked", {width, height}, LayoutKind::stacked},
      {"side_by_side", {1100, 400}, LayoutKind::side_by_side},
      {"banner", {1100, 140}, LayoutKind::banner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [w, h] = c.size;
    ASSERT_EQ(layout_of(w, h).kind, c.kind);
    if (w != width || h != height) run->x().resize(window, w, h);
    for (const Reading* reading : {&kVolts, &kMains}) {
      sim->feed(reading->line + "\r\n");
      expect_reading_shown(*reading, w, h,
                           reading == &kMains ? std::string("wine_graphic_") + c.name : "");
    }
  }
}

}  // namespace
}  // namespace dialwise::testing
