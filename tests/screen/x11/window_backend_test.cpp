// The Xlib backend without a reachable X display: made and dropped without touching
// the window system, and a clear end (not Xlib's exit) when it is needed.
#include "screen/x11/window_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dialwise {
namespace {

class NoDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr) saved_ = display;
    had_display_ = display != nullptr;
    setenv("DISPLAY", ":9999.0", 1);  // a display nobody serves
  }
  void TearDown() override {
    if (had_display_) {
      setenv("DISPLAY", saved_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  std::string saved_;
  bool had_display_ = false;
};

TEST_F(NoDisplay, BackendIsHarmlessUntilItNeedsTheWindowSystem) {
  X11Backend backend;
  backend.process_events();
  backend.set_title("meter45");
  backend.set_icon();
  backend.beep();
  EXPECT_FALSE(backend.window_exists());
  EXPECT_EQ(backend.take_key(), "");
  int width = 0, height = 0;
  EXPECT_FALSE(backend.take_resize(width, height));
  EXPECT_FALSE(backend.end_requested());
  PictureChanges everything;
  everything.everything = true;
  backend.show_picture(Surface(456, 192), everything, PictureKind::kTextGrid);
  backend.wait_for_events(1, {});
}

TEST_F(NoDisplay, NeedingTheWindowSystemEndsTheProgramWithAReason) {
  X11Backend backend;
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(backend.screen_changed(456, 192), ProgramEnd);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot open the X display"),
            std::string::npos);
  EXPECT_THROW(
      backend.ask_continue("Unhandled Error #70 - meter45", "x\nPermission denied\nContinue?"),
      ProgramEnd);
  EXPECT_THROW(backend.desktop_width(), ProgramEnd);
}

}  // namespace
}  // namespace dialwise
