// The screen facility over a recording backend: screen sizes, when frames reach the
// window, resize reports, the close button, pauses on a fake clock, keys, and font
// loading with its errors and fallback folders.
#include "screen/toolkit/screen_facility.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <functional>

#include "screen/toolkit/picture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_services.h"
#include "tests/support/test_files.h"

namespace dialwise {
namespace {

namespace fs = std::filesystem;
using testing::FakeBackend;

const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ScreenFacilityTest : public ::testing::Test {
 protected:
  void SetUp() override { use_error_box(&backend); }
  void TearDown() override { use_error_box(nullptr); }

  // The grid's picture drawn whole, to compare with what the window was given piece by piece.
  Surface whole_picture_of(const TextGrid& grid) {
    Surface picture(grid.columns() * kTextCellWidth, grid.rows() * grid.cell_height());
    draw_grid_cells(picture, grid, font, picture.bounds());
    return picture;
  }

  bool error_shown(int number) const {
    const std::string wanted = "Unhandled Error #" + std::to_string(number) + " - ";
    for (const auto& title : backend.box_titles)
      if (title.rfind(wanted, 0) == 0) return true;
    return false;
  }

  testing::FakeServices fake;
  FakeBackend backend;
  ScreenFacility facility{backend};
  CellFont font{backend.monospace_file};
};

TEST_F(ScreenFacilityTest, TextGridTakesEightPixelColumnsAndRowsOfItsCellHeight) {
  struct Case {
    int rows, width, height;
  };
  const Case cases[] = {
      {12, 456, 192}, {11, 456, 176}, {42, 456, 672}, {43, 456, 602}, {50, 456, 400}};
  for (const auto& c : cases) {
    facility.text_grid(57, c.rows);
    EXPECT_EQ(backend.screen_sizes.back(), std::make_pair(c.width, c.height)) << c.rows;
    EXPECT_EQ(facility.width(), c.width);
    EXPECT_EQ(facility.height(), c.height);
    EXPECT_EQ(facility.surface_handle(), 0);
    EXPECT_EQ(facility.grid().rows(), c.rows);
  }
}

TEST_F(ScreenFacilityTest, TextScreenRefreshesByItselfWhenItChanged) {
  facility.text_grid(57, 12);
  facility.key();
  EXPECT_EQ(backend.text_frames, 1);
  EXPECT_TRUE(backend.last_changes.everything) << "a new grid is new everywhere";
  facility.key();
  facility.sleep(0.05);
  EXPECT_EQ(backend.text_frames, 1);  // nothing changed, nothing redrawn
  facility.color(14, 0);
  facility.print("Connecting", true);
  EXPECT_EQ(backend.text_frames, 1);  // shown at the next poll, not per call
  facility.ready();
  EXPECT_EQ(backend.text_frames, 2);
  // Only the cells printed went to the window: row 1, columns 1 to 10.
  EXPECT_FALSE(backend.last_changes.everything);
  EXPECT_EQ(backend.last_changes.rects, (std::vector<PixelRect>{{0, 0, 80, 16}}));
  ASSERT_TRUE(backend.shown);
  EXPECT_EQ(backend.shown->pixels, whole_picture_of(facility.grid()).pixels);
  EXPECT_EQ(backend.shown_kind, PictureKind::kTextGrid);
  facility.present();  // the text screen is never presented
  EXPECT_EQ(backend.surface_frames, 0);
}

TEST_F(ScreenFacilityTest, SurfaceIsShownByItselfOnlyUntilTheFirstPresent) {
  const int32_t handle = facility.new_surface(64, 32);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(backend.screen_sizes.back(), std::make_pair(64, 32));
  EXPECT_EQ(facility.surface_handle(), handle);
  facility.key();
  EXPECT_EQ(backend.surface_frames, 1);  // the new blank surface
  facility.color(15, 4);
  facility.clear();
  facility.key();
  EXPECT_EQ(backend.surface_frames, 2);
  EXPECT_EQ(backend.shown->at(10, 10), 4);
  facility.key();
  EXPECT_EQ(backend.surface_frames, 2);

  facility.present();  // the frame on show already: nothing to draw again
  EXPECT_EQ(backend.surface_frames, 2);
  facility.color(15, 1);
  facility.clear();
  facility.key();
  facility.sleep(0.1);
  facility.new_surface(64, 32);  // even a new surface waits for its first present
  facility.ready();
  EXPECT_EQ(backend.surface_frames, 2);
  EXPECT_EQ(backend.shown->at(10, 10), 4);
  facility.color(15, 1);
  facility.clear();
  facility.present();
  EXPECT_EQ(backend.surface_frames, 3);
  EXPECT_EQ(backend.shown->at(10, 10), 1);
  facility.present();  // unchanged since: not drawn twice
  EXPECT_EQ(backend.surface_frames, 3);
}

TEST_F(ScreenFacilityTest, EachResizeIsReportedOnceWithTheLatestSize) {
  facility.new_surface(640, 480);
  // The window took the new screen's size: a change like any other, reported once.
  EXPECT_TRUE(facility.resized());
  EXPECT_EQ(facility.client_width(), 640);
  EXPECT_EQ(facility.client_height(), 480);
  EXPECT_FALSE(facility.resized());
  facility.new_surface(640, 480);  // the same size is no change
  EXPECT_FALSE(facility.resized());

  backend.resizes = {{700, 500}, {800, 600}};
  facility.key();  // any poll takes the report
  EXPECT_TRUE(facility.resized());
  EXPECT_EQ(facility.client_width(), 800);
  EXPECT_EQ(facility.client_height(), 600);
  EXPECT_FALSE(facility.resized());
  facility.new_surface(800, 600);  // rebuilt at the user's size: no further report
  EXPECT_FALSE(facility.resized());

  backend.resizes = {{0, 0}};  // a window with no client area
  EXPECT_FALSE(facility.resized());
  EXPECT_EQ(facility.client_width(), 800);

  facility.text_grid(57, 12);
  EXPECT_TRUE(facility.resized());
  EXPECT_EQ(facility.client_width(), 456);
  EXPECT_EQ(facility.client_height(), 192);
}

// The close button, Ctrl+Break typed into the window, and Ctrl+C, SIGTERM or SIGHUP
// (recorded by the platform) each end the program from every poll, through its normal end.
TEST_F(ScreenFacilityTest, TheWindowOrASignalEndsTheProgramFromEveryPoll) {
  const std::pair<const char*, std::function<void()>> polls[] = {
      // clang-format off
      {"sleep", [&] { facility.sleep(1); }},   {"key", [&] { facility.key(); }},
      {"wait_key", [&] { facility.wait_key(); }}, {"ready", [&] { facility.ready(); }},
      {"resized", [&] { facility.resized(); }},
      {"error box", [&] { raise_error(kPermissionDenied, "creating the reading log"); }},
      // clang-format on
  };
  for (const auto& [name, poll] : polls) {
    backend.keys = {"a"};  // for key() and wait_key()
    EXPECT_NO_THROW(poll()) << name;
  }
  for (bool* flag : {&backend.close, &backend.ctrl_break, &fake.process.ending}) {
    *flag = true;
    for (const auto& [name, poll] : polls) EXPECT_THROW(poll(), ProgramEnd) << name;
    *flag = false;
  }
}

TEST_F(ScreenFacilityTest, CloseOrASignalDuringAPauseEndsItAtOnce) {
  for (bool* flag : {&backend.close, &fake.process.ending}) {
    const int64_t start = fake.clock.ms;
    backend.at_ms(start + 20, [flag] { *flag = true; });
    EXPECT_THROW(facility.sleep(10), ProgramEnd);
    EXPECT_EQ(fake.clock.ms - start, 20);
    *flag = false;
  }
}

TEST_F(ScreenFacilityTest, SleepWaitsInTheWindowSystemAndWakesOnlyForItsEvents) {
  struct Case {
    double seconds;
    int64_t ms;
    int rounds;
    int waits;
  };
  const Case cases[] = {{0.25, 250, 2, 1}, {0.005, 5, 2, 1}, {0, 0, 1, 0}, {-3, 0, 1, 0}};
  for (const auto& c : cases) {
    const int64_t start = fake.clock.ms;
    const int rounds = backend.event_rounds;
    const int waits = backend.waits;
    facility.sleep(c.seconds);
    EXPECT_EQ(fake.clock.ms - start, c.ms) << c.seconds;
    EXPECT_EQ(backend.event_rounds - rounds, c.rounds) << c.seconds;
    EXPECT_EQ(backend.waits - waits, c.waits) << c.seconds;
  }
  // An event in the middle wakes the sleep once; it goes on to its end.
  const int64_t start = fake.clock.ms;
  const int waits = backend.waits;
  backend.at_ms(start + 100, [&] { backend.keys = {"a"}; });
  facility.sleep(0.25);
  EXPECT_EQ(fake.clock.ms - start, 250);
  EXPECT_EQ(backend.waits - waits, 2);
  EXPECT_EQ(facility.key(), "a");
}

// The main loop's wait: the window system sleeps on the program's own handles and the
// request to end as well, until the set's due moment; a moment that has come already
// is no wait at all, and no due moment is no time limit.
TEST_F(ScreenFacilityTest, TheLoopsWaitSleepsOnItsHandlesUntilItsMomentInTheWindowSystem) {
  const platform::Waitable port{5, true, false};
  const platform::Waitable client{9, false, true};
  const platform::Waitable end{3, true, false};
  fake.process.end_wait = end;
  platform::WaitSet set;
  set.add(port);
  set.add(client);
  set.due_at(fake.clock.ms + 120);
  const int rounds = backend.event_rounds;
  facility.wait(set);
  EXPECT_EQ(backend.event_rounds - rounds, 1);  // the window's events looked at first
  EXPECT_EQ(backend.wait_limits.back(), 120);
  EXPECT_EQ(backend.waited_on, (std::vector<platform::Waitable>{port, client, end}));

  const int waits = backend.waits;
  set.due_at(fake.clock.ms);  // due now
  facility.wait(set);
  EXPECT_EQ(backend.waits, waits);

  set.due_ms = platform::kNeverDue;
  facility.wait(set);
  EXPECT_EQ(backend.wait_limits.back(), -1);
  // Every other wait of the facility wakes for the request to end too.
  facility.sleep(0.05);
  EXPECT_EQ(backend.waited_on, std::vector<platform::Waitable>{end});
  // Asked to end while it slept: the program ends from the wait.
  backend.at_ms(fake.clock.ms + 10, [&] { fake.process.ending = true; });
  set.due_at(fake.clock.ms + 1000);
  facility.wait(set);
  EXPECT_THROW(facility.key(), ProgramEnd);
  fake.process.ending = false;
}

TEST_F(ScreenFacilityTest, KeysComeInOrderAndWaitingTakesOne) {
  backend.keys = {"a", "\x1b", std::string("\0H", 2)};
  EXPECT_EQ(facility.key(), "a");
  EXPECT_EQ(facility.key(), "\x1b");
  EXPECT_EQ(facility.key(), std::string("\0H", 2));
  EXPECT_EQ(facility.key(), "");

  const int64_t start = fake.clock.ms;
  backend.at_ms(start + 40, [&] { backend.keys = {"x", "y"}; });
  facility.wait_key();
  EXPECT_EQ(fake.clock.ms - start, 40);
  EXPECT_EQ(facility.key(), "y");
}

TEST_F(ScreenFacilityTest, SurfaceSizesAndHandlesAreChecked) {
  const int32_t first = facility.new_surface(100, 50);
  const int32_t second = facility.new_surface(200, 80);
  EXPECT_NE(first, second);
  for (const auto& [w, h] :
       {std::pair{0, 22}, std::pair{300, 0}, std::pair{-5, 10}, std::pair{40000, 10}}) {
    backend.box_titles.clear();
    EXPECT_EQ(facility.new_surface(w, h), 0);
    EXPECT_TRUE(error_shown(5)) << w << "x" << h;
  }
  EXPECT_EQ(facility.surface_handle(), second);
  EXPECT_EQ(facility.width(), 200);

  backend.box_titles.clear();
  facility.free_surface(second);  // the screen itself
  EXPECT_TRUE(error_shown(258));
  EXPECT_NE(facility.surface(second), nullptr);
  facility.free_surface(first);
  EXPECT_EQ(facility.surface(first), nullptr);
  backend.box_titles.clear();
  facility.free_surface(first);  // already gone
  EXPECT_TRUE(error_shown(258));
}

TEST_F(ScreenFacilityTest, ColoursAndClearApplyToTheSurfaceOnScreen) {
  const int32_t handle = facility.new_surface(8, 4);
  facility.color(2, 0);
  EXPECT_EQ(facility.surface(handle)->foreground, 2);
  facility.color(7);
  facility.color(300, 0);
  EXPECT_TRUE(error_shown(5));
  EXPECT_EQ(facility.surface(handle)->foreground, 7);
  facility.color(1, 3);
  facility.clear();
  EXPECT_EQ(facility.surface(handle)->at(7, 3), 3);
}

TEST_F(ScreenFacilityTest, TextOperationsNeedTheTextScreen) {
  facility.text_grid(57, 12);
  facility.new_surface(100, 40);
  const uint64_t version = facility.grid().version();
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"print", [&] { facility.print("x", true); }},
      {"print_unwrapped", [&] { facility.print_unwrapped("x"); }},
      {"locate", [&] { facility.locate(2, 2, false); }},
      {"scroll_region", [&] { facility.scroll_region(2, 5); }},
  };
  for (const auto& [name, operation] : operations) {
    backend.box_titles.clear();
    operation();
    EXPECT_TRUE(error_shown(5)) << name;
  }
  EXPECT_EQ(facility.grid().version(), version);
}

TEST_F(ScreenFacilityTest, FontErrorsAndTheFontThatStaysSelected) {
  facility.new_surface(300, 100);
  // A new surface measures in the default font (the system monospace at 16 pixels).
  const int32_t default_font = facility.surface(facility.surface_handle())->font;
  ASSERT_NE(default_font, 0);
  EXPECT_EQ(facility.font_height(default_font), 16);
  EXPECT_GT(facility.text_width("V"), 0);

  EXPECT_EQ(facility.load_font(kMono, 0), 0);
  EXPECT_TRUE(error_shown(5));
  backend.box_titles.clear();
  EXPECT_EQ(facility.load_font("/nonexistent/unit.ttf", 40), 0);
  EXPECT_TRUE(backend.box_titles.empty());

  const int32_t sans = facility.load_font(kSans, 30);
  ASSERT_NE(sans, 0);
  facility.select_font(sans);
  const int width_in_sans = facility.text_width("+1.2345");
  EXPECT_EQ(width_in_sans, facility.fonts().text_width(sans, "+1.2345"));
  EXPECT_TRUE(backend.box_titles.empty());

  EXPECT_EQ(facility.font_height(0), 0);
  ASSERT_EQ(backend.box_titles.size(), 1u);
  EXPECT_TRUE(error_shown(258));
  EXPECT_NE(backend.box_messages.back().find("Invalid handle"), std::string::npos);
  facility.select_font(0);
  EXPECT_EQ(backend.box_titles.size(), 2u);
  EXPECT_EQ(facility.text_width("+1.2345"), width_in_sans);

  backend.answers = {false};  // the user declines to continue
  EXPECT_THROW(facility.select_font(0), ProgramEnd);
}

TEST_F(ScreenFacilityTest, DrawnTextReachesTheWindow) {
  facility.new_surface(200, 60);
  facility.color(2, 0);
  facility.clear();
  facility.select_font(facility.load_font(kMono, 40));
  facility.draw_text(10, 10, "42");
  facility.present();
  ASSERT_TRUE(backend.shown);
  const auto& pixels = backend.shown->pixels;
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 2), 0);
}

TEST_F(ScreenFacilityTest, ATableRowMovesTheRegionAndSendsOnlyItsOwnRow) {
  facility.text_grid(57, 11);
  facility.color(7, 0);
  facility.clear();
  facility.color(0, 15);
  facility.locate(1, 1, false);
  facility.print("    Date       Time      Value1  Unit1", false);
  facility.key();
  int row = 0;
  // As table mode writes a row: a line end in the region's last column scrolls it.
  auto table_row = [&](int n) {
    facility.scroll_region(2, 11);
    facility.color(7);
    if (row == 0) {
      facility.locate(2, 1, false);
    } else {
      facility.locate(row, 57, false);
      facility.print("", true);
    }
    facility.locate(std::nullopt, 2, false);
    facility.print_unwrapped("2025-12-13  15:45:" + std::to_string(10 + n % 50));
    facility.color(15);
    facility.locate(std::nullopt, 25, false);
    facility.print_unwrapped("+" + std::to_string(1000 + n) + "  V DC");
    row = facility.current_row();
    facility.scroll_region_reset();
  };
  for (int n = 0; n < 25; ++n) {
    SCOPED_TRACE(n);
    table_row(n);
    const long long sent = backend.pixels_sent;
    facility.key();
    ASSERT_EQ(backend.shown->pixels, whole_picture_of(facility.grid()).pixels);
    EXPECT_FALSE(backend.last_changes.everything);
    // One row of cells at most (with the blank row the scroll brought in).
    EXPECT_LE(backend.pixels_sent - sent, 57 * 8 * 16);
    if (n >= 10) {
      EXPECT_EQ(backend.last_changes.scroll, (RowScroll{16, 176, 16}));
    } else {
      EXPECT_FALSE(backend.last_changes.scroll);
    }
  }
  EXPECT_EQ(backend.scrolls, 15);
}

TEST_F(ScreenFacilityTest, AFrameSendsWhatItsDrawingTouchedAndWhatTheLastOneDrew) {
  facility.new_surface(640, 400);
  facility.color(2, 0);
  facility.clear();
  facility.select_font(facility.load_font(kMono, 60));
  facility.present();
  struct Frame {
    int x, y;
    const char* text;
  };
  // Each frame clears and draws a reading, somewhere else now and then.
  const Frame frames[] = {{20, 30, "+1.2345"}, {20, 30, "+1.2346"}, {20, 30, "-1.2346"},
                          {300, 200, "42"},    {300, 200, ""},      {20, 30, "+1.2345"}};
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.text);
    const long long sent = backend.pixels_sent;
    facility.clear();
    facility.draw_text(frame.x, frame.y, frame.text);
    facility.present();
    const Surface& surface = *facility.surface(facility.surface_handle());
    ASSERT_EQ(backend.shown->pixels, surface.pixels);
    EXPECT_LT(backend.pixels_sent - sent, 640 * 400 / 4) << "far less than the whole frame";
  }
  // A clear in another colour is new everywhere.
  facility.color(2, 4);
  facility.clear();
  facility.present();
  EXPECT_TRUE(backend.last_changes.everything);
  EXPECT_EQ(backend.shown->at(639, 399), 4);
}

// A text a frame draws again exactly as the frame before left it keeps its pixels:
// nothing is painted or sent for it. Whatever a frame does (texts moved, changed,
// dropped, painted over before or after they are drawn again, a part of the surface
// cleared), what the window shows is what a frame drawn on a fresh surface shows.
TEST_F(ScreenFacilityTest, TextsDrawnAgainTheSameWayStayAndFramesAreAsIfDrawnAfresh) {
  FakeBackend fresh_backend;
  ScreenFacility fresh{fresh_backend};
  struct Op {
    char kind;  // 't' text, 'f' filled rectangle, 'c' clear of an area
    int x, y, w, h;
    const char* text;
    int colour;
  };
  using Frame = std::vector<Op>;
  const Frame frames[] = {
      {{'t', 20, 30, 0, 0, "+1.2345", 2},
       {'t', 400, 30, 0, 0, "V", 2},
       {'t', 400, 90, 0, 0, "DC", 2}},
      // Only the value changes: the unit and the mode stay.
      {{'t', 20, 30, 0, 0, "+1.2346", 2},
       {'t', 400, 30, 0, 0, "V", 2},
       {'t', 400, 90, 0, 0, "DC", 2}},
      // A rectangle over the unit before it is drawn again: the unit is painted anew.
      {{'f', 390, 40, 60, 10, "", 10},
       {'t', 20, 30, 0, 0, "+1.2346", 2},
       {'t', 400, 30, 0, 0, "V", 2}},
      // The mode is gone; the unit in another colour; a rectangle over the value after it.
      {{'t', 20, 30, 0, 0, "+1.2346", 2},
       {'t', 400, 30, 0, 0, "V", 14},
       {'f', 30, 40, 20, 20, "", 8}},
      // The value as it was, but it was painted over last time: painted anew.
      {{'t', 20, 30, 0, 0, "+1.2346", 2}, {'t', 400, 30, 0, 0, "V", 14}},
      // Moved, and a band cleared above the rest.
      {{'c', 0, 0, 640, 100, "", 0},
       {'t', 22, 30, 0, 0, "+1.2346", 2},
       {'t', 400, 30, 0, 0, "V", 14}},
      {{'t', 22, 30, 0, 0, "+1.2346", 2},
       {'t', 400, 30, 0, 0, "V", 14},
       {'t', 400, 300, 0, 0, "Hz", 2}},
      {},
  };
  std::vector<int32_t> fonts;
  for (ScreenFacility* f : {&facility, &fresh}) {
    f->new_surface(640, 400);
    fonts.push_back(f->load_font(kMono, 60));
  }
  auto draw = [](ScreenFacility& f, int32_t font, const Frame& frame, bool whole_clear) {
    if (whole_clear) {
      f.color(2, 0);
      f.clear();
    }
    f.select_font(font);
    for (const Op& op : frame) {
      f.color(op.colour, 0);
      if (op.kind == 't') f.draw_text(op.x, op.y, op.text);
      if (op.kind == 'f') f.fill_rect(op.x, op.y, op.w, op.h);
      if (op.kind == 'c') f.clear_area(op.x, op.y, op.w, op.h);
    }
    f.present();
  };
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const long long sent = backend.pixels_sent;
    draw(facility, fonts[0], frames[i], true);
    // Afresh: a new surface for every frame.
    fresh.new_surface(640, 400);
    draw(fresh, fonts[1], frames[i], true);
    ASSERT_EQ(facility.surface(facility.surface_handle())->pixels,
              fresh.surface(fresh.surface_handle())->pixels);
    ASSERT_EQ(backend.shown->pixels, facility.surface(facility.surface_handle())->pixels);
    if (i == 1) {
      // Only the value's box went to the window; the unit and the mode stayed.
      EXPECT_LE(backend.pixels_sent - sent, 300 * 60) << "more than the value's box";
    }
  }
}

TEST_F(ScreenFacilityTest, FilledRectanglesAreClippedToTheSurface) {
  struct Case {
    int x, y, w, h;
    int filled;  // pixels in the foreground colour afterwards
  };
  const Case cases[] = {
      // clang-format off
      {2, 1, 3, 2, 6},     {-2, -1, 4, 3, 4},  {18, 8, 5, 5, 4},  {0, 0, 20, 10, 200},
      {5, 5, 0, 3, 0},     {5, 5, 3, -1, 0},   {20, 0, 4, 4, 0},  {0, 10, 4, 4, 0},
      {-40000, -40000, 2147483647, 2147483647, 200},
      // clang-format on
  };
  const int32_t handle = facility.new_surface(20, 10);
  for (const Case& c : cases) {
    facility.color(0, 0);
    facility.clear();
    facility.color(9);
    facility.present();  // the window takes what changed so far
    facility.fill_rect(c.x, c.y, c.w, c.h);
    const auto& pixels = facility.surface(handle)->pixels;
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 9), c.filled) << c.x << " " << c.y;
    // Only a change is a change: the window is told about those alone.
    EXPECT_EQ(facility.surface(handle)->has_changes(), c.filled > 0) << c.x << " " << c.y;
  }
  EXPECT_TRUE(backend.box_titles.empty());
  facility.text_grid(57, 12);
  facility.fill_rect(0, 0, 1, 1);
  EXPECT_TRUE(error_shown(5));
}

TEST_F(ScreenFacilityTest, APaletteEntryRecoloursWhatIsDrawnInIt) {
  const int32_t handle = facility.new_surface(8, 4);
  facility.color(2, 0);
  facility.fill_rect(0, 0, 8, 2);
  facility.present();
  const int shown = backend.surface_frames;
  facility.palette_entry(2, 0, 57, 0);
  EXPECT_EQ(facility.surface(handle)->palette[2], (Rgb{0, 57, 0}));
  facility.present();
  EXPECT_EQ(backend.surface_frames, shown + 1);
  EXPECT_EQ(backend.shown->palette[2], (Rgb{0, 57, 0}));
  facility.palette_entry(2, 0, 57, 0);  // the same again: nothing to show
  facility.present();
  EXPECT_EQ(backend.surface_frames, shown + 1);
  for (const auto& bad :
       {std::array{256, 0, 0, 0}, std::array{2, -1, 0, 0}, std::array{2, 0, 0, 300}}) {
    backend.box_titles.clear();
    facility.palette_entry(bad[0], bad[1], bad[2], bad[3]);
    EXPECT_TRUE(error_shown(5));
  }
  EXPECT_EQ(facility.surface(handle)->palette[2], (Rgb{0, 57, 0}));
}

class FontFolders : public ScreenFacilityTest {
 protected:
  void SetUp() override {
    ScreenFacilityTest::SetUp();
    root = testing::make_scratch_directory("dialwise_fontdirs");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    fs::remove_all(root);
    ScreenFacilityTest::TearDown();
  }
  void place_font(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    fs::copy_file(kMono, folder / name);
  }

  fs::path root;
  testing::FakeServices fake;
};

TEST_F(FontFolders, ANameIsFoundUnderLocalAppData) {
  fake.process.env["LOCALAPPDATA"] = (root / "local").string();
  place_font(root / "local/Microsoft/Windows/Fonts", "DialwiseTestA.ttf");
  const int32_t handle = facility.load_font("DialwiseTestA.ttf", 24);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(facility.font_height(handle), 24);
  EXPECT_EQ(facility.load_font("DialwiseTestB.ttf", 24), 0);
  EXPECT_TRUE(backend.box_titles.empty());
}

TEST_F(FontFolders, ANameIsFoundUnderSystemRoot) {
  fake.process.env["SystemRoot"] = (root / "windows").string();
  place_font(root / "windows/Fonts", "DialwiseTestC.ttf");
  EXPECT_NE(facility.load_font("DialwiseTestC.ttf", 24), 0);
  fake.process.env.erase("SystemRoot");
  EXPECT_EQ(facility.load_font("DialwiseTestC.ttf", 24), 0);
}

TEST_F(ScreenFacilityTest, WindowRequestsPassThrough) {
  facility.title("dialwise | +10.000k\xEA");
  facility.icon();
  facility.centre();
  facility.beep();
  EXPECT_EQ(backend.titles.back(), "dialwise | +10.000k\xEA");
  EXPECT_EQ(backend.icons + backend.centres + backend.beeps, 3);
  EXPECT_EQ(facility.desktop_width(), 1920);
  EXPECT_EQ(facility.desktop_height(), 1080);
  EXPECT_TRUE(facility.ready());
  backend.exists = false;
  EXPECT_FALSE(facility.ready());
}

}  // namespace
}  // namespace dialwise
