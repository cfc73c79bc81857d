// The Xlib backend telling its own size requests from the user's when two of
// them are on their way at once: a frame of the old surface reshapes the window to
// that surface's shape, and the program's new surface at the user's size follows
// before the first change has come back from the X server.
#include <gtest/gtest.h>

#include "screen/toolkit/surface.h"
#include "screen/x11/window_backend.h"
#include "tests/support/x11_tools.h"

namespace dialwise {
namespace {

using testing::X11Session;
using testing::XWindowId;

TEST(X11BackendSizes, AReshapeThatTheProgramOverrodeIsNotTakenForTheUsers) {
  X11Session x;
  if (!x.ok()) GTEST_SKIP() << "no X display: run under xvfb-run";
  auto pump = [&](X11Backend& backend, const std::function<bool()>& condition) {
    return testing::wait_until(condition, [&] { backend.process_events(); });
  };
  auto display_surface = [](X11Backend& backend, const Surface& surface) {
    PictureChanges changes;
    changes.everything = true;
    backend.show_picture(surface, changes, PictureKind::kSurface);
  };
  X11Backend backend;
  // A banner-shaped surface, as after the user made the window wide and low.
  const Surface banner(1100, 130);
  backend.screen_changed(banner.width, banner.height);
  ASSERT_TRUE(pump(backend, [&] { return backend.window_exists(); }));
  const XWindowId window = backend.x_window_id();
  display_surface(backend, banner);

  x.resize(window, 960, 768);  // the user makes it tall again
  int width = 0, height = 0;
  ASSERT_TRUE(pump(backend, [&] { return backend.take_resize(width, height); }));
  ASSERT_EQ(width, 960);
  ASSERT_EQ(height, 768);
  // A reading arrives before the program rebuilt: the old frame asks for the banner's
  // shape at the height the user changed more (768 * 1100 / 130 = 6498 wide) ...
  display_surface(backend, banner);
  backend.process_events();  // that size is on its way to the server now
  // ... and the rebuild asks for the user's size before that change has come back.
  backend.screen_changed(960, 768);
  display_surface(backend, Surface(960, 768));

  // Both changes come back, the 6498-wide one first; neither is the user's.
  bool reported = false;
  testing::wait_until([] { return false; },
                      [&] {
                        backend.process_events();
                        if (backend.take_resize(width, height)) reported = true;
                      },
                      std::chrono::milliseconds(500));
  EXPECT_FALSE(reported) << "reported " << width << "x" << height << " as the user's";
  const testing::WindowPlace place = x.place(window);
  EXPECT_EQ(place.width, 960);
  EXPECT_EQ(place.height, 768);
}

}  // namespace
}  // namespace dialwise
