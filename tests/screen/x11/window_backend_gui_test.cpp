// The Xlib backend on a real X server: window sizes, what the window shows, the
// title bytes, the icon, keys, Ctrl+Break, the user's resizes, the close button, the
// picture put again from what it holds when uncovered, scrolled bands and changed
// rectangles, and the message box. Screenshots of what the tests saw go to
// build/screenshots/.
#include "screen/x11/window_backend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "screen/toolkit/message_box.h"
#include "screen/toolkit/picture.h"
#include "screen/toolkit/surface.h"
#include "screen/toolkit/text_grid.h"
#include "screen/toolkit/text_picture.h"
#include "screen/x11/program_icon.h"
#include "tests/support/test_files.h"
#include "tests/support/x11_tools.h"
#include "tests/support/x_server.h"

extern char** environ;

namespace dialwise {
namespace {

using testing::Capture;
using testing::X11Session;
using testing::XWindowId;

constexpr Rgb kYellow{255, 255, 85};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0, 170, 0};
constexpr uint8_t kFullBlock = 219;

// Pixels of the window that are not the picture's colour (-1: another size).
int differences_from(const Capture& shot, const Surface& picture) {
  if (shot.width != picture.width || shot.height != picture.height) return -1;
  int count = 0;
  for (int py = 0; py < picture.height; ++py)
    for (int px = 0; px < picture.width; ++px)
      count += !(shot.at(px, py) == picture.palette[picture.at(px, py)]);
  return count;
}

class X11BackendGui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << "no X display: run under xvfb-run";
  }

  bool pump(X11Backend& backend, const std::function<bool()>& condition) {
    return testing::wait_until(condition, [&] { backend.process_events(); });
  }

  // The grid's picture, as the facility makes it.
  Surface picture_of(const TextGrid& grid) {
    Surface picture(grid.columns() * kTextCellWidth, grid.rows() * grid.cell_height());
    draw_grid_cells(picture, grid, font, picture.bounds());
    return picture;
  }

  static PictureChanges everything() {
    PictureChanges changes;
    changes.everything = true;
    return changes;
  }

  void display_text(X11Backend& backend, const TextGrid& grid) {
    backend.show_picture(picture_of(grid), everything(), PictureKind::kTextGrid);
  }

  void display_surface(X11Backend& backend, const Surface& surface) {
    backend.show_picture(surface, everything(), PictureKind::kSurface);
  }

  // Gives the window the grid's size, waits for it and shows the grid.
  XWindowId show_grid(X11Backend& backend, const TextGrid& grid) {
    backend.screen_changed(grid.columns() * kTextCellWidth, grid.rows() * grid.cell_height());
    EXPECT_TRUE(pump(backend, [&] { return backend.window_exists(); }));
    display_text(backend, grid);
    return backend.x_window_id();
  }

  // True once the window shows exactly the picture, pixel for pixel.
  bool wait_until_shown(X11Backend& backend, XWindowId window, const Surface& picture) {
    return pump(backend, [&] { return differences_from(x.capture(window), picture) == 0; });
  }

  bool wait_for_size(X11Backend& backend, XWindowId window, int width, int height) {
    return pump(backend, [&] {
      const auto place = x.place(window);
      return place.width == width && place.height == height;
    });
  }

  bool wait_for_pixel(X11Backend& backend, XWindowId window, int px, int py, Rgb colour) {
    return pump(backend, [&] {
      const Capture shot = x.capture(window);
      return shot.width > px && shot.height > py && shot.at(px, py) == colour;
    });
  }

  X11Session x;
  CellFont font{testing::kMonospaceFontFile};
};

TextGrid yellow_grid_with_block(int rows, int block_row, int block_column) {
  TextGrid grid(57, rows);
  grid.color(14, 0);
  grid.clear();
  grid.locate(1, 2, false);
  grid.print(
      "Dialwise2 \xDB\xB2\xB1\xB0 \xC9\xCD\xCB\xCD\xBB \xDA\xC4\xC2\xC4\xBF 1.000k\xEA 12\xE6V",
      false);
  grid.locate(block_row, block_column, false);
  grid.print(std::string(1, static_cast<char>(kFullBlock)), false);
  return grid;
}

TEST_F(X11BackendGui, TextGridSizesTheWindowAndShowsYellowCells) {
  struct Case {
    int rows;
    int width;
    int height;
  };
  const Case cases[] = {{12, 456, 192}, {11, 456, 176}, {43, 456, 602}, {50, 456, 400}};
  X11Backend backend;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const TextGrid grid = yellow_grid_with_block(c.rows, 3, 5);
    const XWindowId window = show_grid(backend, grid);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for_size(backend, window, c.width, c.height));
    const int cell_height = grid.cell_height();
    const int block_x = 4 * 8 + 4, block_y = 2 * cell_height + cell_height / 2;
    ASSERT_TRUE(wait_for_pixel(backend, window, block_x, block_y, kYellow));
    const Capture shot = x.capture(window);
    shot.write_png(testing::screenshot_path("text_grid_57x" + std::to_string(c.rows)));
    // Every pixel of the block's cell is yellow; the blank cells beside it are black.
    for (int py = 2 * cell_height; py < 3 * cell_height; ++py)
      for (int px = 4 * 8; px < 5 * 8; ++px) ASSERT_EQ(shot.at(px, py), kYellow) << px << "," << py;
    EXPECT_EQ(shot.at(block_x + 8, block_y), kBlack);
    EXPECT_EQ(shot.at(block_x - 8, block_y), kBlack);
    EXPECT_EQ(shot.at(c.width - 4, c.height - 4), kBlack);
    // The letters come from the font: the "D" cell has both colours, and nothing else.
    int yellow = 0, black = 0;
    for (int py = 0; py < cell_height; ++py) {
      for (int px = 8; px < 16; ++px) {
        const Rgb colour = shot.at(px, py);
        yellow += colour == kYellow;
        black += colour == kBlack;
      }
    }
    EXPECT_GT(yellow, 8);
    EXPECT_GT(black, 8);
    EXPECT_EQ(yellow + black, 8 * cell_height);
    int width = 0, height = 0;
    EXPECT_FALSE(backend.take_resize(width, height)) << "sizes the program sets are not reported";
  }
}

TEST_F(X11BackendGui, WindowIsMadeOnTheFirstScreenAndCentredOnTheDesktop) {
  X11Backend backend;
  EXPECT_FALSE(backend.window_exists());
  EXPECT_EQ(backend.desktop_width(), 1280);
  EXPECT_EQ(backend.desktop_height(), 1024);
  EXPECT_TRUE(x.find_by_pid(getpid()).empty()) << "no window before the first screen";
  const XWindowId window = show_grid(backend, TextGrid(57, 20));
  backend.centre();
  ASSERT_TRUE(pump(backend, [&] { return x.place(window).x == (1280 - 456) / 2; }));
  EXPECT_EQ(x.place(window).y, (1024 - 320) / 2);
  // A smaller grid keeps the window's corner; centring again moves it.
  backend.screen_changed(456, 192);
  ASSERT_TRUE(wait_for_size(backend, window, 456, 192));
  backend.centre();
  ASSERT_TRUE(pump(backend, [&] { return x.place(window).y == (1024 - 192) / 2; }));
  EXPECT_EQ(x.place(window).x, (1280 - 456) / 2);
  EXPECT_EQ(x.find_by_pid(getpid()), std::vector<XWindowId>{window}) << "still one window";
  backend.beep();
}

TEST_F(X11BackendGui, TitleBytesReachWmNameUnchangedAndNetWmNameAsUtf8) {
  X11Backend backend;
  backend.set_title("meter45");  // before the window exists
  const XWindowId window = show_grid(backend, TextGrid(57, 12));
  ASSERT_TRUE(pump(backend, [&] { return x.wm_name(window) == std::string("meter45"); }));
  EXPECT_EQ(x.net_wm_name(window), std::string("meter45"));

  const std::string title = "meter45 (COM3) | +1.0000k\xEA / 12.5\xE6V";
  backend.set_title(title);
  ASSERT_TRUE(pump(backend, [&] { return x.wm_name(window) == title; }));
  EXPECT_EQ(x.net_wm_name(window), std::string("meter45 (COM3) | +1.0000k\u03A9 / 12.5\u00B5V"));
}

TEST_F(X11BackendGui, WindowCarriesTheProgramIconAndItsProcessId) {
  X11Backend backend;
  backend.set_icon();  // before the window exists, as the program does
  const XWindowId window = show_grid(backend, TextGrid(57, 12));
  ASSERT_TRUE(pump(backend, [&] { return !x.cardinals(window, "_NET_WM_ICON").empty(); }));
  const std::vector<long> icon = x.cardinals(window, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), kProgramIconWords);
  std::vector<long> sizes;
  for (size_t at = 0; at + 2 <= icon.size();
       at += 2 + static_cast<size_t>(icon[at] * icon[at + 1])) {
    EXPECT_EQ(icon[at], icon[at + 1]);
    sizes.push_back(icon[at]);
  }
  EXPECT_EQ(sizes, (std::vector<long>{256, 128, 64, 48, 32, 16}));
  EXPECT_EQ(x.find_by_pid(getpid()), std::vector<XWindowId>{window});
}

Surface surface_with_green_rectangle() {
  Surface surface(200, 100);
  for (int y = 25; y < 75; ++y)
    for (int px = 50; px < 150; ++px) surface.at(px, y) = 2;
  return surface;
}

TEST_F(X11BackendGui, SurfaceIsShownAndStretchedToAUserResizedWindow) {
  X11Backend backend;
  const Surface surface = surface_with_green_rectangle();
  backend.screen_changed(200, 100);
  ASSERT_TRUE(pump(backend, [&] { return backend.window_exists(); }));
  const XWindowId window = backend.x_window_id();
  display_surface(backend, surface);
  ASSERT_TRUE(wait_for_pixel(backend, window, 100, 50, kGreen));
  Capture shot = x.capture(window);
  EXPECT_EQ(shot.at(49, 50), kBlack);
  EXPECT_EQ(shot.at(50, 50), kGreen);
  EXPECT_EQ(shot.at(149, 74), kGreen);
  EXPECT_EQ(shot.at(150, 74), kBlack);

  x.resize(window, 400, 200);  // the user drags the border, keeping the shape
  int width = 0, height = 0;
  ASSERT_TRUE(pump(backend, [&] { return backend.take_resize(width, height); }));
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 200);
  display_surface(backend, surface);
  ASSERT_TRUE(wait_for_pixel(backend, window, 200, 100, kGreen));
  shot = x.capture(window);
  shot.write_png(testing::screenshot_path("surface_stretched_400x200"));
  const struct {
    int x, y;
    Rgb colour;
  } samples[] = {{110, 60, kGreen}, {290, 140, kGreen}, {90, 100, kBlack}, {310, 100, kBlack},
                 {200, 40, kBlack}, {200, 160, kBlack}, {5, 5, kBlack},    {395, 195, kBlack}};
  for (const auto& sample : samples) {
    EXPECT_EQ(shot.at(sample.x, sample.y), sample.colour) << sample.x << "," << sample.y;
  }
  EXPECT_EQ(x.place(window).width, 400) << "the same shape is not reshaped";
}

TEST_F(X11BackendGui, FrameShownAfterAResizeToAnotherShapeRestoresTheSurfaceShape) {
  struct Case {
    int user_width, user_height;
    int width, height;
  };
  // From 200x100: the width changed more in the first case, the height in the second.
  const Case cases[] = {{400, 150, 400, 200}, {220, 300, 600, 300}};
  const Surface surface = surface_with_green_rectangle();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.user_width) + "x" + std::to_string(c.user_height));
    X11Backend backend;
    backend.screen_changed(200, 100);
    ASSERT_TRUE(pump(backend, [&] { return backend.window_exists(); }));
    const XWindowId window = backend.x_window_id();
    display_surface(backend, surface);
    x.resize(window, c.user_width, c.user_height);
    int width = 0, height = 0;
    ASSERT_TRUE(pump(backend, [&] { return backend.take_resize(width, height); }));
    EXPECT_EQ(width, c.user_width);
    EXPECT_EQ(height, c.user_height);
    display_surface(backend, surface);
    ASSERT_TRUE(wait_for_size(backend, window, c.width, c.height));
    ASSERT_TRUE(wait_for_pixel(backend, window, c.width / 2, c.height / 2, kGreen));
    EXPECT_FALSE(backend.take_resize(width, height)) << "the program's own reshape";
  }
}

TEST_F(X11BackendGui, KeysArriveInOrderAsBytes) {
  X11Backend backend;
  const XWindowId window = show_grid(backend, TextGrid(57, 12));
  ASSERT_TRUE(testing::xdotool_key(
      window, {"a", "shift", "Left", "F1", "Escape", "B", "Return", "ctrl", "Delete", "F12"}));
  x.send_key(window, "Up");  // the same through XSendEvent
  const std::vector<std::string> expected = {
      "a",    std::string("\0K", 2),    std::string("\0;", 2), "\x1b", "B", "\r",
      "\x7f", std::string("\0\x86", 2), std::string("\0H", 2)};
  std::vector<std::string> keys;
  ASSERT_TRUE(pump(backend, [&] {
    for (std::string key = backend.take_key(); !key.empty(); key = backend.take_key())
      keys.push_back(key);
    return keys.size() >= expected.size();
  }));
  EXPECT_EQ(keys, expected);
}

TEST_F(X11BackendGui, KeysBeyondFifteenWaitingAreDropped) {
  X11Backend backend;
  const XWindowId window = show_grid(backend, TextGrid(57, 12));
  std::vector<std::string> typed;
  for (char c = 'a'; c <= 't'; ++c) typed.emplace_back(1, c);
  ASSERT_TRUE(testing::xdotool_key(window, typed));
  // Everything typed has arrived once the last key would be seen; then read.
  testing::wait_until([] { return false; }, [&] { backend.process_events(); },
                      std::chrono::milliseconds(300));
  std::string keys;
  for (std::string key = backend.take_key(); !key.empty(); key = backend.take_key()) keys += key;
  EXPECT_EQ(keys, "abcdefghijklmno");
}

TEST_F(X11BackendGui, UserResizeIsReportedOnceAndTheGridStretches) {
  X11Backend backend;
  const TextGrid grid = yellow_grid_with_block(12, 3, 5);
  const XWindowId window = show_grid(backend, grid);
  ASSERT_TRUE(wait_for_size(backend, window, 456, 192));
  x.resize(window, 912, 384);
  int width = 0, height = 0;
  ASSERT_TRUE(pump(backend, [&] { return backend.take_resize(width, height); }));
  EXPECT_EQ(width, 912);
  EXPECT_EQ(height, 384);
  // The block's cell, twice as large now.
  ASSERT_TRUE(wait_for_pixel(backend, window, 2 * 36, 2 * 40, kYellow));
  x.capture(window).write_png(testing::screenshot_path("text_grid_stretched_912x384"));
  testing::wait_until([] { return false; }, [&] { backend.process_events(); },
                      std::chrono::milliseconds(200));
  EXPECT_FALSE(backend.take_resize(width, height));
}

TEST_F(X11BackendGui, CloseButtonSetsTheCloseFlagAndLaterCallsAreHarmless) {
  X11Backend backend;
  TextGrid grid = yellow_grid_with_block(12, 3, 5);
  const XWindowId window = show_grid(backend, grid);
  EXPECT_FALSE(backend.end_requested());
  x.send_delete_window(window);
  ASSERT_TRUE(pump(backend, [&] { return backend.end_requested(); }));
  EXPECT_TRUE(pump(backend, [&] { return !x.exists(window); }));
  EXPECT_FALSE(backend.window_exists());
  grid.print("more", true);
  display_text(backend, grid);
  backend.set_title("after close");
  backend.screen_changed(456, 176);
  display_surface(backend, Surface(10, 10));
  backend.process_events();
  EXPECT_TRUE(x.find_by_pid(getpid()).empty()) << "no new window after the close button";
}

TEST_F(X11BackendGui, CtrlBreakEndsTheProgramAndPauseAloneIsNoKey) {
  const std::vector<std::string> typed[] = {{"ctrl+Pause"}, {"Break"}};
  for (const auto& keys : typed) {
    SCOPED_TRACE(keys.front());
    X11Backend backend;
    const XWindowId window = show_grid(backend, TextGrid(57, 12));
    ASSERT_TRUE(testing::xdotool_key(window, {"Pause", "a"}));
    std::string key;
    ASSERT_TRUE(pump(backend, [&] { return !(key = backend.take_key()).empty(); }));
    EXPECT_EQ(key, "a") << "Pause alone is no key";
    EXPECT_FALSE(backend.end_requested());
    ASSERT_TRUE(testing::xdotool_key(window, keys));
    ASSERT_TRUE(pump(backend, [&] { return backend.end_requested(); }));
    EXPECT_EQ(backend.take_key(), "") << "Ctrl+Break is no key of the program";
  }
}

// The program's own descriptors (the meter's port, the web's sockets) wake the one
// wait in the window system: with or without a window, and for reading or writing.
TEST_F(X11BackendGui, TheProgramsDescriptorsWakeTheWaitInTheWindowSystem) {
  for (const bool with_window : {false, true}) {
    SCOPED_TRACE(with_window ? "a window" : "no window yet");
    X11Backend backend;
    if (with_window) {
      show_grid(backend, TextGrid(57, 12));
      testing::wait_until([] { return false; }, [&] { backend.process_events(); },
                          std::chrono::milliseconds(300));
    }
    int bytes[2];
    ASSERT_EQ(pipe(bytes), 0);
    std::thread meter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(write(bytes[1], "+", 1), 1);
    });
    const platform::Waitable readable{bytes[0], true, false};
    const auto start = std::chrono::steady_clock::now();
    // Ten minutes unless the bytes end it (the test's own time limit is five).
    backend.wait_for_events(600000, std::span<const platform::Waitable>(&readable, 1));
    const auto waited = std::chrono::steady_clock::now() - start;
    meter.join();
    pollfd in{bytes[0], POLLIN, 0};
    EXPECT_EQ(poll(&in, 1, 0), 1);
    EXPECT_LT(waited, std::chrono::seconds(60));
    // A descriptor that takes bytes wakes a wait for writing at once.
    const platform::Waitable writable{bytes[1], false, true};
    backend.wait_for_events(600000, std::span<const platform::Waitable>(&writable, 1));
    close(bytes[0]);
    close(bytes[1]);
  }
}

// A signal that records itself (as the program's ending signals do) ends a wait in
// the window system at once, so the program looks at it within the pass.
volatile sig_atomic_t g_signal_seen = 0;

TEST_F(X11BackendGui, ASignalEndsAWaitEarly) {
  X11Backend backend;
  show_grid(backend, TextGrid(57, 12));
  // The window settles first (mapped, drawn): nothing else is to wake the wait.
  testing::wait_until([] { return false; }, [&] { backend.process_events(); },
                      std::chrono::milliseconds(300));
  struct sigaction recording {};
  recording.sa_handler = [](int) { g_signal_seen = 1; };
  sigemptyset(&recording.sa_mask);  // no SA_RESTART, as the program's handlers
  struct sigaction previous {};
  sigaction(SIGUSR1, &recording, &previous);
  const pthread_t waiting = pthread_self();
  std::thread sender([waiting] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(waiting, SIGUSR1);
  });
  // Ten minutes unless the signal ends it (the test's own time limit is five).
  backend.wait_for_events(600000, {});
  const bool seen_when_woken = g_signal_seen == 1;
  sender.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(seen_when_woken);
}

TEST_F(X11BackendGui, UncoveredPartsArePutAgainFromTheHeldPictureWithoutARedraw) {
  X11Backend backend;
  const TextGrid grid = yellow_grid_with_block(12, 3, 5);
  const XWindowId window = show_grid(backend, grid);
  const Surface picture = picture_of(grid);
  ASSERT_TRUE(wait_until_shown(backend, window, picture));
  const testing::WindowPlace place = x.place(window);
  // Another window over the left half, then gone: only events reach the backend.
  const XWindowId other = x.cover(place.x, place.y, 228, 192);
  // The screen shows the other window there (the window's own pixels under it are
  // undefined); with no background of its own, ours keeps that until it puts again.
  ASSERT_TRUE(pump(backend, [&] {
    return x.capture_root().at(place.x + 36, place.y + 40) == (Rgb{255, 255, 255});
  }));
  x.uncover(other);
  EXPECT_TRUE(wait_until_shown(backend, window, picture));
}

TEST_F(X11BackendGui, ScrolledBandsAndChangedCellsLeaveTheWindowShowingTheGrid) {
  X11Backend backend;
  TextPicture text(testing::kMonospaceFontFile);
  TextGrid grid(57, 11);
  grid.color(7, 0);
  grid.clear();
  for (int row = 1; row <= 11; ++row) {
    grid.locate(row, 1, false);
    grid.color(static_cast<int>(row % 7 + 9), row % 3);
    grid.print("row " + std::to_string(row) + " \xDB\xB1 some text to see", false);
  }
  backend.screen_changed(456, 176);
  ASSERT_TRUE(pump(backend, [&] { return backend.window_exists(); }));
  const XWindowId window = backend.x_window_id();
  backend.show_picture(text.picture(), text.update(grid), PictureKind::kTextGrid);
  ASSERT_TRUE(wait_until_shown(backend, window, text.picture()));
  const testing::WindowPlace place = x.place(window);
  struct Step {
    const char* name;
    int lines;
    bool covered;  // part of the band lies under another window while it moves
  };
  const Step steps[] = {{"one row", 1, false}, {"three rows", 3, false}, {"covered", 2, true}};
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    grid.scroll_region(2, 11);
    grid.locate(11, 1, false);
    for (int i = 0; i < step.lines; ++i) {
      grid.color(15, 1);
      grid.print("new " + std::to_string(++n), true);
    }
    grid.scroll_region_reset();
    grid.locate(1, 40, false);
    grid.print(std::to_string(n), false);
    const PictureChanges changes = text.update(grid);
    ASSERT_TRUE(changes.scroll);
    XWindowId other = 0;
    if (step.covered) other = x.cover(place.x + 100, place.y + 40, 200, 60);
    backend.show_picture(text.picture(), changes, PictureKind::kTextGrid);
    backend.process_events();
    if (step.covered) x.uncover(other);
    EXPECT_TRUE(wait_until_shown(backend, window, text.picture()));
  }
  x.capture(window).write_png(testing::screenshot_path("text_grid_scrolled"));
}

TEST_F(X11BackendGui, AnUnmappedWindowStillExistsAndShowsTheLatestPictureWhenMappedAgain) {
  X11Backend backend;
  TextGrid grid = yellow_grid_with_block(12, 3, 5);
  const XWindowId window = show_grid(backend, grid);
  ASSERT_TRUE(wait_until_shown(backend, window, picture_of(grid)));
  x.unmap(window);  // as a window manager does when the user minimises it
  ASSERT_TRUE(pump(backend, [&] { return !x.place(window).viewable; }));
  EXPECT_TRUE(backend.window_exists());
  grid.locate(5, 5, false);
  grid.print("drawn while nobody saw", false);
  display_text(backend, grid);
  backend.set_title("hidden");
  x.map(window);
  EXPECT_TRUE(wait_until_shown(backend, window, picture_of(grid)));
  EXPECT_EQ(x.wm_name(window), std::string("hidden"));
}

// X servers without what the backend prefers: no MIT-SHM (as a remote display over
// ssh, where every put goes over the connection) and no RENDER (stretched here, in
// software). Each shows the same pictures, and stretches them alike.
TEST(X11BackendServers, WithoutSharedMemoryOrRenderThePicturesAreTheSame) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool shared_memory;
    bool server_scaling;
  };
  const Case cases[] = {
      {"every extension", {}, true, true},
      {"no MIT-SHM", {"-extension", "MIT-SHM"}, false, true},
      {"no RENDER", {"-extension", "RENDER"}, true, false},
  };
  std::optional<Capture> first_stretched;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::XServer server(c.arguments);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    X11Session x;
    ASSERT_TRUE(x.ok());
    X11Backend backend;
    auto pump = [&](const std::function<bool()>& condition) {
      return testing::wait_until(condition, [&] { backend.process_events(); });
    };
    auto shows = [&](XWindowId window, const Surface& picture) {
      return pump([&] { return differences_from(x.capture(window), picture) == 0; });
    };
    TextPicture text(testing::kMonospaceFontFile);
    TextGrid grid = yellow_grid_with_block(11, 3, 5);
    backend.screen_changed(456, 176);
    const XWindowId window = backend.x_window_id();
    backend.show_picture(text.picture(), text.update(grid), PictureKind::kTextGrid);
    ASSERT_TRUE(shows(window, text.picture()));
    EXPECT_EQ(backend.uses_shared_memory(), c.shared_memory);
    EXPECT_EQ(backend.stretches_on_server(), c.server_scaling);

    // A band that moves and a changed row, one to one.
    auto new_rows = [&](const std::string& text_of_row) {
      grid.scroll_region(2, 11);
      grid.locate(11, 1, false);
      grid.print(text_of_row, true);
      grid.print("\xDB\xDB " + text_of_row, false);
      grid.scroll_region_reset();
      backend.show_picture(text.picture(), text.update(grid), PictureKind::kTextGrid);
    };
    new_rows("one to one");
    ASSERT_TRUE(shows(window, text.picture()));

    // The user makes it twice as large: the grid is stretched smoothly.
    x.resize(window, 912, 352);
    int width = 0, height = 0;
    ASSERT_TRUE(pump([&] { return backend.take_resize(width, height); }));
    // The block in the header row (row 1, column 12) is not scrolled.
    ASSERT_TRUE(pump([&] { return x.capture(window).at(2 * 92, 2 * 8) == kYellow; }));
    new_rows("stretched");
    backend.finish();
    backend.process_events();
    const Capture stretched = x.capture(window);
    // What the changes left is what a whole repaint shows (covered and uncovered).
    const XWindowId other = x.cover(0, 0, 1000, 400);
    x.uncover(other);
    EXPECT_TRUE(pump([&] { return x.capture(window).rgb == stretched.rgb; }));
    x.capture(window).write_png(testing::screenshot_path(
        std::string("stretched_") + (c.server_scaling ? "server" : "software") +
        (c.shared_memory ? "" : "_no_shm")));
    // The server and the software filter agree within a step of rounding.
    if (!first_stretched) first_stretched = stretched;
    int far_off = 0;
    for (size_t i = 0; i < stretched.rgb.size(); ++i) {
      far_off += std::abs(stretched.rgb[i] - first_stretched->rgb[i]) > 4;
    }
    EXPECT_EQ(far_off, 0);

    // Back to its own size, the window shows the grid as it is now. (The size the
    // program last set is not news to it: no report.)
    x.resize(window, 456, 176);
    EXPECT_TRUE(shows(window, text.picture()));
  }
}

// The message box runs in a helper process: it waits for its answer, which the test
// gives from outside.
class MessageBoxGui : public X11BackendGui {
 protected:
  struct Child {
    pid_t pid = -1;
    int output = -1;
  };

  Child start(const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<char*> argv;
    std::string program = ERROR_BOX_DEMO_EXE;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    child.output = pipe_ends[0];
    return child;
  }

  // What the helper printed before it ended; "timeout" when it did not end in time.
  std::string finish(Child& child) {
    std::string output;
    char buffer[256];
    while (true) {
      pollfd ready{child.output, POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) {
        kill(child.pid, SIGKILL);
        output = "timeout";
        break;
      }
      const ssize_t count = read(child.output, buffer, sizeof buffer);
      if (count <= 0) break;
      output.append(buffer, static_cast<size_t>(count));
    }
    close(child.output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  XWindowId wait_for_window(const std::string& title) {
    XWindowId window = 0;
    testing::wait_until(
        [&] { return (window = x.find_by_title(title)) != 0 && x.place(window).viewable; },
        nullptr);
    return window;
  }
};

TEST_F(MessageBoxGui, AnswersByKeyClickAndCloseButton) {
  enum class Act { kKeys, kClose, kClick };
  struct Case {
    const char* mode;
    Act act;
    std::vector<std::string> keys;
    int button;  // for a click
    const char* answer;
  };
  const Case cases[] = {
      // clang-format off
      {"ask", Act::kKeys, {"y"}, 0, "yes"},          {"ask", Act::kKeys, {"Return"}, 0, "yes"},
      {"ask", Act::kKeys, {"n"}, 0, "no"},           {"ask", Act::kKeys, {"Escape"}, 0, "no"},
      {"ask", Act::kKeys, {"x", "N"}, 0, "no"},      {"ask", Act::kClose, {}, 0, "no"},
      {"ask", Act::kClick, {}, 1, "no"},             {"ask", Act::kClick, {}, 0, "yes"},
      {"message", Act::kKeys, {"Return"}, 0, "ok"},  {"message", Act::kKeys, {"Escape"}, 0, "ok"},
      {"message", Act::kClose, {}, 0, "ok"},         {"message", Act::kClick, {}, 0, "ok"},
      // clang-format on
  };
  const std::string title = "Unhandled Error #70 - meter45";
  const std::string message = "creating the reading log\nPermission denied\nContinue?";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + (c.keys.empty() ? "" : c.keys.back()) + " " +
                 std::to_string(static_cast<int>(c.act)));
    Child child = start({c.mode, title, message});
    ASSERT_GT(child.pid, 0);
    const XWindowId box = wait_for_window(title);
    EXPECT_NE(box, 0u);
    if (box != 0) {
      const BoxLayout layout = layout_message_box(
          message, std::string(c.mode) == "ask" ? BoxKind::kYesNo : BoxKind::kOk);
      const auto place = x.place(box);
      if (c.act == Act::kKeys) testing::xdotool_key(box, c.keys);
      if (c.act == Act::kClose) x.send_delete_window(box);
      if (c.act == Act::kClick) {
        const BoxButton& button = layout.buttons.at(static_cast<size_t>(c.button));
        testing::xdotool_click(place.x + button.x + button.width / 2,
                               place.y + button.y + button.height / 2);
      }
    }
    EXPECT_EQ(finish(child), c.answer);
  }
}

TEST_F(MessageBoxGui, BoxIsTitledCentredAboveTheMainWindowAndShowsItsText) {
  const std::string title = "Unhandled Error #70 - meter45";
  const std::string message = "creating the reading log\nPermission denied\nContinue?";
  Child child = start({"ask", title, message, "main"});
  ASSERT_GT(child.pid, 0);
  const XWindowId box = wait_for_window(title);
  ASSERT_NE(box, 0u);
  const XWindowId main_window = wait_for_window("error_box_demo main");
  ASSERT_NE(main_window, 0u);
  EXPECT_EQ(x.wm_name(box), title);
  // The UTF-8 title is set just after the bytes of WM_NAME.
  EXPECT_TRUE(testing::wait_until([&] { return x.net_wm_name(box) == title; }, nullptr));

  const BoxLayout layout = layout_message_box(message, BoxKind::kYesNo);
  const auto place = x.place(box);
  EXPECT_EQ(place.width, layout.width);
  EXPECT_EQ(place.height, layout.height);
  EXPECT_EQ(place.x, (1280 - layout.width) / 2);
  EXPECT_EQ(place.y, (1024 - layout.height) / 2);
  // Both windows belong to the helper; the box is the upper one.
  const auto windows = x.find_by_pid(child.pid);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows.back(), box);

  // The box shows black text on its light face, and its blue "?" sign.
  const Rgb face{240, 240, 240};
  ASSERT_TRUE(testing::wait_until([&] { return x.capture(box).at(2, 2) == face; }, nullptr));
  const Capture shot = x.capture(box);
  int black = 0, light = 0;
  for (int py = layout.text_y; py < layout.text_y + kBoxCellHeight; ++py) {
    for (int px = layout.text_x; px < layout.text_x + 24 * kBoxCellWidth; ++px) {
      black += shot.at(px, py) == Rgb{0, 0, 0};
      light += shot.at(px, py) == face;
    }
  }
  EXPECT_GT(black, 50);
  EXPECT_GT(light, 24 * kBoxCellWidth * kBoxCellHeight / 2);
  EXPECT_EQ(shot.at(layout.icon_x + 3, layout.icon_y + kBoxIconSize / 2), (Rgb{0, 120, 215}));
  EXPECT_EQ(shot.at(layout.buttons[0].x + 1, layout.buttons[0].y + 10), (Rgb{0, 120, 215}));
  x.capture_root().write_png(testing::screenshot_path("error_box_over_main_window"));

  testing::xdotool_key(box, {"y"});
  EXPECT_EQ(finish(child), "yes");
}

TEST_F(MessageBoxGui, MainWindowKeepsBeingRedrawnWhileTheBoxWaits) {
  const std::string title = "Unhandled Error #75 - meter45";
  Child child =
      start({"ask", title, "writing the reading log\nPath/File access error\nContinue?", "main"});
  ASSERT_GT(child.pid, 0);
  const XWindowId box = wait_for_window(title);
  const XWindowId main_window = wait_for_window("error_box_demo main");
  ASSERT_NE(box, 0u);
  ASSERT_NE(main_window, 0u);
  // The user makes the main window twice as large: it is drawn anew, stretched (its
  // first cell holds a full block).
  x.resize(main_window, 912, 384);
  EXPECT_TRUE(testing::wait_until(
      [&] {
        const Capture shot = x.capture(main_window);
        return shot.width == 912 && shot.at(8, 16) == kYellow && shot.at(40, 16) == kBlack;
      },
      nullptr));
  x.capture_root().write_png(testing::screenshot_path("error_box_main_window_resized"));
  testing::xdotool_key(box, {"n"});
  EXPECT_EQ(finish(child), "no");
}

}  // namespace
}  // namespace dialwise
