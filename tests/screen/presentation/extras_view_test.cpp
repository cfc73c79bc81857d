// The graphic window's extras on a recording screen: with statistics and trend off
// the calls are those of the reading alone; S and T give the digits the
// height above the bands and draw them; H freezes the frame while the logs go on;
// a stale reading dims the green once and a fresh one gives it back; the key help
// goes after 5 seconds. And the pure parts: where the bands go, the trace's columns
// and the statistics line.
#include "screen/presentation/extras_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "logs/reading_logs.h"
#include "readings/reading_run.h"
#include "screen/presentation/extras_layout.h"
#include "screen/presentation/extras_texts.h"
#include "screen/presentation/layout.h"
#include "screen/presentation/layout_math.h"
#include "screen/presentation/reading_display.h"
#include "screen/presentation/trend_plot.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

using testing::set_reading;

class ExtrasViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    APP.PATH = "/opt/meters/";
    APP.TITLE = "meter45 (COM3) FLUKE, 45";
    fake.process.env["SYSTEMROOT"] = "C:\\Windows";
    screen().client_w = 1200;
    screen().client_h = 800;
    screen().new_surface(1200, 800);
    set_reading("+1.2345", "V", "DC", "+50.000", "Hz", "");
  }
  testing::FakeScreen& screen() { return scoped.screen; }
  std::vector<std::string> calls_after_resize() {
    screen().calls.clear();
    RESIZE();
    return screen().calls;
  }
  std::vector<std::string> calls_starting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : screen().calls) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
  // A reading from the meter that arrived at at_ms becomes the current one.
  void record(const std::string& field, int64_t at_ms) {
    Reading reading = testing::reading_from_line(field);
    reading.arrived_ms = at_ms;
    testing::make_current(reading);
  }

  testing::FakeServices fake;
  testing::ScopedFakeScreen scoped;
  testing::ScopedFakeErrorBox box;
};

// Handles differ from one rebuild to the next; everything else must not.
std::vector<std::string> without_handles(std::vector<std::string> calls) {
  for (std::string& call : calls) {
    for (const char* named : {"free_surface ", "free_font ", "select_font "}) {
      if (call.rfind(named, 0) == 0) call = named;
    }
  }
  return calls;
}

TEST_F(ExtrasViewTest, WithBothOffTheCallsAreTheWindowsOwnEvenAfterTheyWereOn) {
  calls_after_resize();  // the first rebuild has no fonts of an earlier one to free
  const std::vector<std::string> plain = calls_after_resize();
  ASSERT_FALSE(plain.empty());
  for (const std::string& call : plain) {
    EXPECT_EQ(call.rfind("fill_rect", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("palette_entry", 0), std::string::npos) << call;
  }
  screen().calls.clear();
  SCREENUPDATE(-1);
  const std::vector<std::string> plain_update = screen().calls;

  extras_view().statistics = true;
  extras_view().trend = true;
  EXPECT_NE(without_handles(calls_after_resize()), without_handles(plain));
  extras_view().statistics = false;
  extras_view().trend = false;
  std::vector<std::string> first_after = without_handles(calls_after_resize());
  // Only the small font of the extras is let go, once.
  const auto freed = std::find(first_after.begin(), first_after.end(), "free_font ");
  ASSERT_NE(freed, first_after.end());
  first_after.erase(freed);
  EXPECT_EQ(first_after, without_handles(plain));
  EXPECT_EQ(without_handles(calls_after_resize()), without_handles(plain));
  screen().calls.clear();
  SCREENUPDATE(-1);
  EXPECT_EQ(without_handles(screen().calls), without_handles(plain_update));
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(ExtrasViewTest, TheDigitsAreLaidOutForTheHeightAboveTheBands) {
  struct Case {
    bool statistics, trend;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    reset_program_state();
    APP.PATH = "/opt/meters/";
    extras_view().statistics = c.statistics;
    extras_view().trend = c.trend;
    RESIZE();
    const ExtrasBands bands = extras_bands(1200, 800, c.statistics, c.trend);
    EXPECT_EQ(extras_view().bands, bands);
    EXPECT_LT(bands.digits_height, 800);
    const LayoutKind kind = layout_for(aspect_ratio(1200, bands.digits_height));
    const TextPositions expected =
        text_positions(kind, 1200, bands.digits_height, {20, 20, 20, 20});  // the fake's heights
    EXPECT_EQ(FNT.VAL1Y, expected.VAL1Y);
    EXPECT_EQ(FNT.VAL2Y, expected.VAL2Y);
    EXPECT_EQ(FNT.UNIT1X, expected.UNIT1X);
    const FontSizes sizes = font_sizes(kind, 1200, bands.digits_height);
    const std::string digits = "load_font /opt/meters/unit.ttf " + std::to_string(sizes.val1);
    EXPECT_NE(std::find(screen().calls.begin(), screen().calls.end(), digits),
              screen().calls.end());
  }
}

TEST_F(ExtrasViewTest, StatisticsLineAndTrendAreDrawnInTheirBands) {
  extras_view().statistics = true;
  extras_view().trend = true;
  RESIZE();
  const int64_t now = fake.clock.ms;
  for (int i = 0; i < 40; ++i)
    record(i % 10 == 9 ? "+1E+9 VDC" : "+1.2345E+0 VDC", now - 2000 + i * 50);
  record("+1.2400E+0 VDC", now);
  screen().calls.clear();
  SCREENUPDATE(0);
  const ExtrasBands& b = extras_view().bands;
  // The statistics line at its place, in green.
  bool line_drawn = false;
  for (const std::string& call : screen().calls) {
    if (call.find("'min 1.2345 V  max 1.2400 V") != std::string::npos) {
      line_drawn = call.rfind("draw_text " + std::to_string(b.label_size / 2) + " ", 0) == 0;
    }
  }
  EXPECT_TRUE(line_drawn);
  // The trace: one-pixel columns inside the band, and none below or above it.
  int trace_columns = 0;
  for (const std::string& call : calls_starting("fill_rect")) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(call.c_str(), "fill_rect %d %d %d %d", &x, &y, &w, &h), 4);
    EXPECT_GE(y, b.band_top) << call;
    EXPECT_LE(y + h, b.band_top + b.band_height) << call;
    if (w == 1 && x > b.plot_left && x < b.plot_right - 1) ++trace_columns;
  }
  EXPECT_GT(trace_columns, 10);
  EXPECT_NE(std::find(screen().calls.begin(), screen().calls.end(), "color 10 0"),
            screen().calls.end());
  EXPECT_EQ(screen().calls.back(), "present");
  EXPECT_TRUE(box.box.titles.empty());
}

// Between the trace's half-second steps a reading draws only what is above the band;
// the band is drawn again when its step, its run, its span or its window changes, and
// around the key help that lies over it.
TEST_F(ExtrasViewTest, ABandThatWouldLookTheSameIsKeptAndOnlyWhatIsAboveItDrawn) {
  extras_view().statistics = true;
  extras_view().trend = true;
  RESIZE();
  const ExtrasBands& b = extras_view().bands;
  const std::string clear_above = "clear_area 0 0 1200 " + std::to_string(b.band_top);
  // The trace's step for a span: half a second, rounded up to whole slots.
  auto step_ms = [](size_t span) {
    const int64_t slot = reading_run().trend(span).slot_ms();
    return (500 + slot - 1) / slot * slot;
  };
  auto to_next_step = [&](size_t span) {
    fake.clock.ms = (fake.clock.ms / step_ms(span) + 1) * step_ms(span);
  };
  to_next_step(extras_view().span);
  for (int i = 0; i < 40; ++i) record("+1.2345E+0 VDC", fake.clock.ms - 2000 + i * 50);
  auto reading = [&](const std::string& value) {
    record("+" + value + "E+0 VDC", fake.clock.ms);
    SCREENUPDATE(-1);
  };
  struct Step {
    const char* what;
    std::function<void()> action;
    bool band_kept;
  };
  const Step steps[] = {
      {"a reading as the step begins", [&] { reading("1.2346"); }, false},
      {"a reading 10 ms later",
       [&] {
         fake.clock.ms += 10;
         reading("1.2347");
       },
       true},
      {"a new maximum in the same step",
       [&] {
         fake.clock.ms += 10;
         reading("1.3000");
       },
       true},
      {"a reading in the next step",
       [&] {
         to_next_step(extras_view().span);
         reading("1.2348");
       },
       false},
      {"and one after it",
       [&] {
         fake.clock.ms += 10;
         reading("1.2349");
       },
       true},
      {"the span made longer",
       [&] {
         to_next_step(extras_view().span + 1);
         longer_span();
       },
       false},
      {"a reading after that",
       [&] {
         fake.clock.ms += 10;
         reading("1.2350");
       },
       true},
      {"the key help", [&] { show_key_help(fake.clock.ms); }, false},
      {"a reading under the key help",
       [&] {
         fake.clock.ms += 10;
         reading("1.2351");
       },
       false},
      {"the key help gone",
       [&] {
         fake.clock.ms += kKeyHelpMs;
         follow_extras_clock(fake.clock.ms);
       },
       false},
      {"a reading after the help", [&] { reading("1.2352"); }, true},
      {"the reset", [&] { reset_statistics(); }, false},
      {"the new run's first reading",
       [&] {
         fake.clock.ms += 10;
         reading("1.2353");
       },
       false},
      {"a resize", [&] { RESIZE(); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    screen().calls.clear();
    step.action();
    const auto& calls = screen().calls;
    const bool cleared_above = std::find(calls.begin(), calls.end(), clear_above) != calls.end();
    const bool cleared_all = std::find(calls.begin(), calls.end(), "clear") != calls.end();
    bool band_drawn = false;
    for (const std::string& call : calls_starting("fill_rect")) {
      int x = 0, y = 0, w = 0, h = 0;
      ASSERT_EQ(std::sscanf(call.c_str(), "fill_rect %d %d %d %d", &x, &y, &w, &h), 4);
      if (y + h > b.band_top) band_drawn = true;
    }
    EXPECT_EQ(cleared_above, step.band_kept);
    EXPECT_EQ(cleared_all, !step.band_kept);
    EXPECT_EQ(band_drawn, !step.band_kept);
    // The statistics line above the band is new every time.
    EXPECT_EQ(calls_starting("draw_text " + std::to_string(b.label_size / 2) + " " +
                             std::to_string(b.stats_top + (b.stats_height - b.label_size) / 2))
                  .size(),
              1u);
    EXPECT_EQ(calls.back(), "present");
  }
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(ExtrasViewTest, HoldFreezesTheWindowWhileTheLogsGoOn) {
  APP.LOGGING = kTrue;
  open_reading_logs();
  RESIZE();
  toggle_hold();
  EXPECT_EQ(screen().last_title, "meter45 (COM3) FLUKE, 45 | +1.2345V / +50.000Hz (hold)");
  const int corner = extras_view().bands.label_size / 2;
  const std::string marker =
      "draw_text " + std::to_string(corner) + " " + std::to_string(corner) + " 'HOLD'";
  EXPECT_NE(std::find(screen().calls.begin(), screen().calls.end(), marker), screen().calls.end());
  set_reading("+9.9999", "V", "DC", "", "", "");
  screen().calls.clear();
  const size_t writes = fake.files.writes.size();
  SCREENUPDATE(-1);
  EXPECT_TRUE(screen().calls.empty());              // nothing drawn, no title
  EXPECT_EQ(fake.files.writes.size(), writes + 2);  // the log line and the CSV record
  EXPECT_EQ(csv_records_written(), 1);
  RESIZE();  // a resize draws the held reading
  const auto drawn = calls_starting("draw_text");
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const std::string& c) {
    return c.find("' 1.2345'") != std::string::npos;
  }));
  EXPECT_FALSE(std::any_of(drawn.begin(), drawn.end(), [](const std::string& c) {
    return c.find("9.9999") != std::string::npos;
  }));
  toggle_hold();
  EXPECT_EQ(screen().last_title, "meter45 (COM3) FLUKE, 45 | +9.9999V");
}

TEST_F(ExtrasViewTest, AStaleReadingDimsTheGreenOnceAndAFreshOneRestoresIt) {
  RESIZE();
  reading_run().start(fake.clock.ms);
  follow_extras_clock(fake.clock.ms);
  EXPECT_TRUE(calls_starting("palette_entry").empty());
  fake.clock.ms += kStaleAfterMs;
  screen().calls.clear();
  follow_extras_clock(fake.clock.ms);
  EXPECT_EQ(calls_starting("palette_entry"), (std::vector<std::string>{"palette_entry 2 0 57 0"}));
  EXPECT_EQ(screen().last_title, "meter45 (COM3) FLUKE, 45 | +1.2345V / +50.000Hz (no data)");
  screen().calls.clear();
  follow_extras_clock(fake.clock.ms + 500);  // still stale: nothing new to show
  EXPECT_TRUE(screen().calls.empty());
  RESIZE();  // a new surface is dimmed anew
  EXPECT_EQ(calls_starting("palette_entry").size(), 1u);
  screen().calls.clear();
  record("+1.0000E+0 VDC", fake.clock.ms);
  SCREENUPDATE(-1);
  EXPECT_EQ(calls_starting("palette_entry"), (std::vector<std::string>{"palette_entry 2 0 170 0"}));
  EXPECT_EQ(screen().last_title, "meter45 (COM3) FLUKE, 45 | +1.0000V");
  // The port hung up: stale at once.
  reading_run().link_lost();
  screen().calls.clear();
  follow_extras_clock(fake.clock.ms);
  EXPECT_EQ(calls_starting("palette_entry").size(), 1u);
}

TEST_F(ExtrasViewTest, KeyHelpShowsForFiveSeconds) {
  RESIZE();
  show_key_help(fake.clock.ms);
  EXPECT_FALSE(calls_starting("draw_text").empty());
  bool help_drawn = false;
  for (const std::string& call : screen().calls)
    help_drawn |= call.find("these keys") != std::string::npos;
  EXPECT_TRUE(help_drawn);
  screen().calls.clear();
  follow_extras_clock(fake.clock.ms + kKeyHelpMs - 1);
  EXPECT_TRUE(screen().calls.empty());
  follow_extras_clock(fake.clock.ms + kKeyHelpMs);
  for (const std::string& call : screen().calls)
    EXPECT_EQ(call.find("these keys"), std::string::npos);
  EXPECT_EQ(screen().calls.back(), "present");
}

TEST_F(ExtrasViewTest, TableModeHasNoExtras) {
  APP.ROWS = 5;
  screen().calls.clear();
  for (void (*key)() :
       {toggle_statistics, toggle_trend, reset_statistics, toggle_hold, longer_span})
    key();
  show_key_help(fake.clock.ms);
  reading_run().start(0);
  follow_extras_clock(fake.clock.ms);  // stale, but the rows carry their times
  EXPECT_TRUE(screen().calls.empty());
  EXPECT_FALSE(extras_view().statistics || extras_view().trend || extras_view().held);
}

TEST_F(ExtrasViewTest, SpanStepsBetweenTenSecondsAndAnHour) {
  RESIZE();
  EXPECT_EQ(extras_view().span, kDefaultTrendSpan);
  for (int i = 0; i < 5; ++i) longer_span();
  EXPECT_EQ(extras_view().span, kTrendSpansMs.size() - 1);
  for (int i = 0; i < 5; ++i) shorter_span();
  EXPECT_EQ(extras_view().span, 0u);
  const char* texts[] = {"10 s", "2 min", "10 min", "1 h"};
  for (size_t i = 0; i < kTrendSpansMs.size(); ++i)
    EXPECT_EQ(span_text(kTrendSpansMs[i]), texts[i]);
}

// ---- The pure parts ----

TEST(ExtrasBands, WhereTheExtrasGo) {
  struct Case {
    int w, h;
    bool statistics, trend;
    int digits, stats_top, stats_height, band_top, band_height;
  };
  const Case cases[] = {
      {1440, 810, false, false, 810, 0, 0, 0, 0},
      {1440, 810, false, true, 608, 0, 0, 608, 202},
      {1440, 810, true, false, 772, 772, 38, 0, 0},
      {1440, 810, true, true, 570, 570, 38, 608, 202},
      {800, 600, true, true, 422, 422, 28, 450, 150},
      {300, 22, true, true, 22, 0, 0, 0, 0},  // no room: the window as without them
      {300, 40, true, false, 28, 28, 12, 0, 0},
  };
  for (const Case& c : cases) {
    const ExtrasBands b = extras_bands(c.w, c.h, c.statistics, c.trend);
    EXPECT_EQ(b.digits_height, c.digits) << c.w << "x" << c.h;
    EXPECT_EQ(b.stats_top, c.stats_top) << c.w << "x" << c.h;
    EXPECT_EQ(b.stats_height, c.stats_height) << c.w << "x" << c.h;
    EXPECT_EQ(b.band_top, c.band_top) << c.w << "x" << c.h;
    EXPECT_EQ(b.band_height, c.band_height) << c.w << "x" << c.h;
    EXPECT_LE(b.plot_right, c.w);
    EXPECT_LT(b.plot_left, b.plot_right);
  }
}

TEST(TracePlot, ColumnsJoinTheSlotsAndAnOverloadLeavesAGap) {
  std::deque<TrendSlot> slots;
  for (int i = 0; i < 10; ++i)
    slots.push_back(
        {i * 100, i != 5, static_cast<double>(i % 2), static_cast<double>(i % 2), i == 5});
  const std::vector<PlotSpan> spans = trace_spans(slots, 100, 0, 1000, 100, 11, plot_range(0, 1));
  ASSERT_FALSE(spans.empty());
  // Columns rise; every row lies in the plot; the high value is at the top row.
  for (size_t i = 1; i < spans.size(); ++i) EXPECT_LT(spans[i - 1].x, spans[i].x);
  for (const PlotSpan& s : spans) {
    EXPECT_GE(s.top, 0);
    EXPECT_LE(s.bottom, 10);
    EXPECT_LE(s.top, s.bottom);
  }
  EXPECT_EQ(spans.front(), (PlotSpan{5, 10, 10}));
  // The overload at 500..600 ms: no column there, and the line starts afresh after it.
  for (const PlotSpan& s : spans) EXPECT_FALSE(s.x >= 46 && s.x <= 64) << s.x;
  // A steady reading draws across the middle.
  std::deque<TrendSlot> steady = {{0, true, 2.0, 2.0, false}, {100, true, 2.0, 2.0, false}};
  const std::vector<PlotSpan> flat = trace_spans(steady, 100, 0, 200, 20, 11, plot_range(2.0, 2.0));
  for (const PlotSpan& s : flat) EXPECT_EQ(s.top, 5);
}

TEST(StatisticsLine, CountsAlwaysValuesWhenThereAreSome) {
  RunStatistics s;
  EXPECT_EQ(statistics_line(s, "V"), "n 0");
  s.add_overload();
  EXPECT_EQ(statistics_line(s, "V"), "n 0  OL 1");
  s.add(0.001);
  s.add(0.003);
  EXPECT_EQ(statistics_line(s, "V"),
            "min 1.0000 mV  max 3.0000 mV  mean 2.0000 mV  \xE5 1.4142 mV  n 2  OL 1");
}

// The window's own timers tell the main loop when to wake: the reading turning stale,
// the key help running out; with neither pending (and in table mode) nothing is due.
TEST_F(ExtrasViewTest, TheWindowIsDueWhenItsReadingTurnsStaleOrItsHelpRunsOut) {
  RESIZE();
  reading_run().start(fake.clock.ms);
  record("+1.0000E+0 VDC", fake.clock.ms);
  const int64_t t = fake.clock.ms;
  EXPECT_EQ(extras_clock_due_ms(t), t + kStaleAfterMs);
  show_key_help(t + 1000);
  EXPECT_EQ(extras_clock_due_ms(t + 1000), t + kStaleAfterMs);
  screen().calls.clear();
  fake.clock.ms = t + kStaleAfterMs;
  follow_extras_clock(fake.clock.ms);  // dimmed now
  EXPECT_EQ(calls_starting("palette_entry").size(), 1u);
  EXPECT_EQ(extras_clock_due_ms(fake.clock.ms), t + 1000 + kKeyHelpMs);
  fake.clock.ms = t + 1000 + kKeyHelpMs;
  follow_extras_clock(fake.clock.ms);  // the help gone
  EXPECT_EQ(extras_clock_due_ms(fake.clock.ms), platform::kNeverDue);
  // A fresh reading is due to turn stale again.
  fake.clock.ms = t + 7000;
  record("+2.0000E+0 VDC", t + 7000);
  EXPECT_EQ(extras_clock_due_ms(t + 7000), t + 7000 + kStaleAfterMs);
  APP.ROWS = 10;
  EXPECT_EQ(extras_clock_due_ms(t + 7000), platform::kNeverDue);
}

}  // namespace
}  // namespace dialwise
