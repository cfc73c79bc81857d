// RESIZE on a recording screen: the surface it makes, the fonts it loads and
// releases, the positions it stores, and the errors of missing fonts.
#include "screen/presentation/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

using testing::ScopedFakeErrorBox;
using testing::ScopedFakeScreen;

// Runs RESIZE against fake services and checks it from two sides: the ordered log of calls on the
// recording screen, and the handles and positions it leaves in the global FNT. The fixture fills
// APP and the environment and then empties the log, so a test only sets the client size or the
// missing fonts, calls RESIZE and reads the results. Error boxes are recorded as well and told
// apart by the number in their title. The log keeps growing, so a test that looks at a second
// RESIZE alone clears it first.
constexpr char kDigitFont[] = "/opt/meters/unit.ttf";
// This path is SYSTEMROOT followed by \fonts\lucon.ttf, so it holds only with the C:\Windows that
// SetUp puts in the environment; change both together.
constexpr char kMonospaceFont[] = "C:\\Windows\\fonts\\lucon.ttf";

class ResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    APP.PATH = "/opt/meters/";
    APP.TITLE = "meter45 (COM3) FLUKE, 45";
    fake.process.env["SYSTEMROOT"] = "C:\\Windows";
    // The surface INIT made at three quarters of the desktop.
    fake_screen().new_surface(1440, 810);
    // Clearing the log hides this surface but does not free its handle: it is number 1, so the
    // first RESIZE logs "free_surface 1" and a second one "free_surface 2".
    fake_screen().calls.clear();
  }
  testing::FakeScreen& fake_screen() { return screen.screen; }

  std::vector<std::string> calls_starting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : fake_screen().calls) {
      // With a start position of 0, rfind can match only at the beginning, so a prefix inside a
      // call's arguments does not count.
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
  int errors(int number) {
    // The space after the number closes it: without it, counting error 5 would also take in a
    // title with #53.
    const std::string title = "Unhandled Error #" + std::to_string(number) + " ";
    return static_cast<int>(
        std::count_if(box.box.titles.begin(), box.box.titles.end(),
                      [&](const std::string& t) { return t.rfind(title, 0) == 0; }));
  }

  testing::FakeServices fake;
  ScopedFakeScreen screen;
  ScopedFakeErrorBox box;
};

TEST_F(ResizeTest, TableModeChangesNothing) {
  APP.ROWS = 5;
  RESIZE();
  EXPECT_TRUE(fake_screen().calls.empty());
  EXPECT_EQ(FNT.VAL1FONT, 0);
  EXPECT_EQ(FNT.VAL1X, 0);
}

TEST_F(ResizeTest, RebuildsSurfaceFontsAndPositionsThenRedraws) {
  RESIZE();
  // The new surface exists before surface 1 is freed. The font sizes are shares of the 800 pixel
  // width: 0.29 gives 232, 0.09 gives 72, 0.2 gives 160 and 0.055 gives 44.
  const std::vector<std::string> expected_start = {
      "new_surface 800 600",
      "sleep 0.050000",
      "free_surface 1",
      "color 2 0",
      "clear",
      std::string("load_font ") + kDigitFont + " 232",
      std::string("load_font ") + kMonospaceFont + " 72",
      std::string("load_font ") + kDigitFont + " 160",
      std::string("load_font ") + kMonospaceFont + " 44",
      "title 'meter45 (COM3) FLUKE, 45 | '",
      "clear",
  };
  const auto& calls = fake_screen().calls;
  // A shorter log must stop the test here, because begin() + size in the next check would run past
  // its end.
  ASSERT_GE(calls.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected_start.size()),
            expected_start);
  EXPECT_EQ(calls.back(), "present");
  EXPECT_EQ(fake_screen().surface_width, 800);
  EXPECT_EQ(fake_screen().surface_height, 600);

  // The recording screen measures every font 20 pixels high: T = 560 / 3 -> 187,
  // VAL1Y = 413 - 19, UNIT1Y = 394 + 4.4, VAL2Y = 187 + 2, UNIT2Y = 189 + 5.6.
  EXPECT_NE(FNT.VAL1FONT, 0);
  EXPECT_NE(FNT.UNIT1FONT, 0);
  EXPECT_NE(FNT.VAL2FONT, 0);
  EXPECT_NE(FNT.UNIT2FONT, 0);
  // The X positions depend on the width alone: 0.7, 0.72, 0.8 and 0.89 of 800 give 560, 576, 640
  // and 712.
  EXPECT_EQ(FNT.VAL1X, 560);
  EXPECT_EQ(FNT.VAL1Y, 394);
  EXPECT_EQ(FNT.UNIT1X, 576);
  EXPECT_EQ(FNT.UNIT1Y, 398);
  EXPECT_EQ(FNT.VAL2X, 640);
  EXPECT_EQ(FNT.VAL2Y, 189);
  EXPECT_EQ(FNT.UNIT2X, 712);
  EXPECT_EQ(FNT.UNIT2Y, 195);
  EXPECT_TRUE(box.box.titles.empty());
}

// The height of 10 is raised to 22 before the sizes are worked out. 300 / 22 rounds to 14, a
// banner, whose digits are 1.35 times the height: 29.7 gives 30, where a height of 10 would give
// about 14.
TEST_F(ResizeTest, ALowWindowGetsASurfaceOf22Rows) {
  fake_screen().client_w = 300;
  fake_screen().client_h = 10;
  RESIZE();
  EXPECT_EQ(fake_screen().calls.front(), "new_surface 300 22");
  EXPECT_EQ(calls_starting("load_font"),
            (std::vector<std::string>{std::string("load_font ") + kDigitFont + " 30",
                                      std::string("load_font ") + kMonospaceFont + " 6",
                                      std::string("load_font ") + kDigitFont + " 20",
                                      std::string("load_font ") + kMonospaceFont + " 4"}));
}

TEST_F(ResizeTest, AWindowWithoutWidthKeepsTheSurfaceAndLayout) {
  RESIZE();
  // A copy, not a reference, so the second RESIZE cannot change what it is compared with.
  const FONTTYPE before = FNT;
  fake_screen().calls.clear();
  fake_screen().client_w = 0;
  RESIZE();
  EXPECT_TRUE(fake_screen().calls.empty());
  EXPECT_EQ(FNT.VAL1FONT, before.VAL1FONT);
  EXPECT_EQ(FNT.UNIT2Y, before.UNIT2Y);
  EXPECT_EQ(fake_screen().surface_width, 800);
}

TEST_F(ResizeTest, ReleasesThePreviousFontsAfterLoadingTheNewOnes) {
  RESIZE();
  const FONTTYPE first = FNT;
  fake_screen().calls.clear();
  fake_screen().client_w = 1001;
  fake_screen().client_h = 400;
  RESIZE();
  const auto& calls = fake_screen().calls;
  const auto last_load = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
    return c.rfind("load_font", 0) == 0;
  });
  const auto first_free = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
    return c.rfind("free_font", 0) == 0;
  });
  ASSERT_NE(first_free, calls.end());
  // Turns the reverse iterator into a forward index: rend() - last_load is one more than the index
  // of the last load. The first release must come after it, so the old fonts live until all four
  // new ones are loaded.
  EXPECT_GT(first_free - calls.begin(), calls.rend() - last_load - 1);
  EXPECT_EQ(calls_starting("free_font"),
            (std::vector<std::string>{"free_font " + std::to_string(first.VAL1FONT),
                                      "free_font " + std::to_string(first.UNIT1FONT),
                                      "free_font " + std::to_string(first.VAL2FONT),
                                      "free_font " + std::to_string(first.UNIT2FONT)}));
  EXPECT_EQ(calls_starting("free_surface"), (std::vector<std::string>{"free_surface 2"}));
  // Side by side now: sizes from 1001 pixels of width.
  EXPECT_EQ(calls_starting("load_font").front(), std::string("load_font ") + kDigitFont + " 180");
}

// The digit font missing: each position step that measures a digit font reports
// "Invalid handle", and so does each selection of it when drawing.
TEST_F(ResizeTest, MissingDigitFontReportsEachMeasurementAndSelection) {
  struct Case {
    int width;
    int height;
    int invalid_handle_errors;  // layout steps + the two selections when drawing
  };
  // A stacked layout measures val1, val2, val1 and val2 among its six steps, hence 4; the other
  // two layouts measure a digit font once, hence 1. The unit fonts load, so their steps report
  // nothing.
  for (const Case& c : {Case{800, 600, 4 + 2}, Case{1001, 400, 1 + 2}, Case{1500, 200, 1 + 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    box.box.titles.clear();
    fake_screen().missing_fonts = {kDigitFont};
    fake_screen().client_w = c.width;
    fake_screen().client_h = c.height;
    RESIZE();
    EXPECT_EQ(FNT.VAL1FONT, 0);
    EXPECT_EQ(FNT.VAL2FONT, 0);
    EXPECT_NE(FNT.UNIT1FONT, 0);
    EXPECT_EQ(errors(258), c.invalid_handle_errors);
    // The total equals the count of error 258, so no other error was shown.
    EXPECT_EQ(static_cast<int>(box.box.titles.size()), c.invalid_handle_errors);
    EXPECT_EQ(fake_screen().calls.back(), "present");
  }
}

TEST_F(ResizeTest, MonospaceFontFallsBackToTheSystemsOwn) {
  const std::string matched = fake_screen().monospace_file;
  fake_screen().missing_fonts = {kMonospaceFont};
  RESIZE();
  // Each failed monospace load is followed at once by the system's file at the same size, which
  // makes six loads for four fonts. No error box appears, since the second attempt succeeds.
  EXPECT_EQ(
      calls_starting("load_font"),
      (std::vector<std::string>{
          std::string("load_font ") + kDigitFont + " 232",
          std::string("load_font ") + kMonospaceFont + " 72", "load_font " + matched + " 72",
          std::string("load_font ") + kDigitFont + " 160",
          std::string("load_font ") + kMonospaceFont + " 44", "load_font " + matched + " 44"}));
  EXPECT_NE(FNT.UNIT1FONT, 0);
  EXPECT_NE(FNT.UNIT2FONT, 0);
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(ResizeTest, WithoutSystemRootTheMonospacePathStartsAtTheBackslash) {
  fake.process.env.clear();
  RESIZE();
  EXPECT_EQ(calls_starting("load_font")[1], "load_font \\fonts\\lucon.ttf 72");
}

TEST_F(ResizeTest, AZeroFontSizeIsReportedOnceAndNotRetried) {
  // 9 pixels wide, stacked: the secondary unit font is 9 * 0.055 -> 0 pixels.
  fake_screen().client_w = 9;
  fake_screen().client_h = 22;
  RESIZE();
  EXPECT_EQ(errors(5), 1);
  EXPECT_EQ(FNT.UNIT2FONT, 0);
  const auto loads = calls_starting("load_font");
  // A retry with the fallback font would show up as a fifth load.
  ASSERT_EQ(loads.size(), 4u);
  EXPECT_EQ(loads[3], std::string("load_font ") + kMonospaceFont + " 0");
}

TEST_F(ResizeTest, DecliningTheErrorReportEndsTheProgram) {
  fake_screen().missing_fonts = {kDigitFont};
  // The answer false declines to go on after the first report, and RESIZE then leaves through the
  // ProgramEnd exception instead of returning.
  box.box.answers = {false};
  EXPECT_THROW(RESIZE(), ProgramEnd);
}

}  // namespace
}  // namespace dialwise
