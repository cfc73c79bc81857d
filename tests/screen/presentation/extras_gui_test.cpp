// The graphic window at the bench, on the real program and the simulated meter: an
// overload shows OL in the window and the title; a silent meter dims the digits and
// marks the title, the next reading restores both; a hang-up and a new simulator on
// the same link bring the readings back into the same logs; S, T, R and H each
// change what the window shows (screenshots in build/screenshots/extras_*.png).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "readings/reading_run.h"
#include "screen/presentation/extras_layout.h"
#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kIdent = " 45, 0, 1.6 D1.6";
const std::string kDigitFont = std::filesystem::path(DIALWISE_EXE).parent_path() / "unit.ttf";

// The window is three quarters of the 1280 x 1024 screen of the tests.
constexpr int kWidth = 960;
constexpr int kHeight = 768;

constexpr Rgb kGreen{0, 170, 0};
constexpr Rgb kDimGreen{0, 57, 0};
constexpr Rgb kTrace{85, 255, 85};
constexpr Rgb kGrid{85, 85, 85};
constexpr Rgb kYellow{255, 255, 85};

std::string title_of(const std::string& port) { return "dialwise (" + port + ")" + kIdent; }

int count_colour(const Capture& shot, Rgb colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x) n += shot.at(x, y) == colour;
  }
  return n;
}

int count_all(const Capture& shot, Rgb colour) {
  return count_colour(shot, colour, 0, 0, shot.width, shot.height);
}

// The reading's green, bright or dimmed (a test that takes its time may see either).
int count_greens(const Capture& shot, int x0, int y0, int x1, int y1) {
  return count_colour(shot, kGreen, x0, y0, x1, y1) + count_colour(shot, kDimGreen, x0, y0, x1, y1);
}

// The window's picture once it fulfils the condition (the title is set before the
// frame is drawn, so a picture taken at once may still show the frame before).
Capture picture_when(ProgramRun& run, const std::string& name,
                     const std::function<bool(const Capture&)>& condition) {
  Capture shot;
  wait_until([&] { return condition(shot = run.screenshot(name)); }, [] {}, seconds(5));
  return shot;
}

bool wait_for_exact_title(ProgramRun& run, const std::string& title,
                          milliseconds limit = seconds(10)) {
  return wait_until([&] { return run.title() == title; }, [] {}, limit);
}

// The program on a simulator whose lines the test feeds.
struct ExtrasRun {
  explicit ExtrasRun(std::vector<std::string> extra = {}, std::vector<std::string> sim_options = {})
      : sim(
            [&] {
              std::vector<std::string> o = {"--stdin", "--rate", "50"};
              o.insert(o.end(), sim_options.begin(), sim_options.end());
              return o;
            }(),
            true),
        run([&] {
          ProgramOptions options;
          options.args = {sim.device()};
          options.args.insert(options.args.end(), extra.begin(), extra.end());
          return options;
        }()) {}
  std::string title() { return title_of(sim.device()); }
  void feed(const std::string& line) { sim.feed(line + "\n"); }

  MeterSim sim;
  ProgramRun run;
};

// Where the ink of a right-aligned text in the digit font begins, by FreeType's own
// monochrome glyphs: the box is as wide as the advances with the last glyph's
// reach, so the first inked column is box left + the first glyph with ink's bearing.
int ink_left_of_right_aligned(const std::string& text, int size, int right_edge) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return -1;
  if (FT_New_Face(library, kDigitFont.c_str(), 0, &face) != 0) return -1;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  std::vector<int> pens;
  int pen = 0, width = 0, first_ink = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    const FT_GlyphSlot g = face->glyph;
    const int advance = static_cast<int>((g->advance.x + 32) >> 6);
    if (first_ink < 0 && g->bitmap.width > 0 && text[i] != ' ') first_ink = pen + g->bitmap_left;
    if (i + 1 == text.size()) {
      width = pen + std::max({advance, static_cast<int>(g->bitmap.width),
                              static_cast<int>(g->bitmap.width) + g->bitmap_left});
    }
    pen += advance;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return right_edge - width + first_ink;
}

TEST(ExtrasWindow, AnOverloadShowsOLInTheWindowAndTheTitle) {
  ExtrasRun b;
  ASSERT_FALSE(b.sim.device().empty());
  b.feed("+1E+9 OHMS");
  ASSERT_TRUE(wait_for_exact_title(b.run, b.title() + " | +OL\xEA")) << b.run.title();
  const Capture shot = picture_when(b.run, "extras_overload", [](const Capture& c) {
    return count_colour(c, kGreen, 0, 0, 672, c.height) > 500;
  });
  ASSERT_EQ(shot.width, kWidth);
  // Stacked layout: the value ends at 0.7 W in a font of 0.29 W; nothing else is
  // green left of it. Its ink starts where " OL" in the digit font starts.
  const int value_right = 672;
  int leftmost = value_right;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < value_right; ++x) {
      if (shot.at(x, y) == kGreen) leftmost = std::min(leftmost, x);
    }
  }
  const int expected = ink_left_of_right_aligned(" OL", 278, value_right);
  ASSERT_GT(expected, 0);
  EXPECT_NEAR(leftmost, expected, 2);
  // Two glyphs' worth of ink, not the one of "+1" nor the six of a full reading.
  EXPECT_NEAR(leftmost, ink_left_of_right_aligned(" OL", 278, value_right), 2);
  EXPECT_GT(std::abs(leftmost - ink_left_of_right_aligned(" 1", 278, value_right)), 20);
  b.run.key("Escape");
  EXPECT_EQ(b.run.wait_exit(), 0);
}

TEST(ExtrasWindow, SilenceDimsTheDigitsAndTheNextReadingRestoresThem) {
  ExtrasRun b;
  ASSERT_FALSE(b.sim.device().empty());
  b.feed("+1.2345E+0 VDC");
  const std::string fresh = b.title() + " | +1.2345V";
  ASSERT_TRUE(wait_for_exact_title(b.run, fresh)) << b.run.title();
  const Capture live = picture_when(b.run, "extras_fresh",
                                    [](const Capture& c) { return count_all(c, kGreen) > 1000; });
  EXPECT_GT(count_all(live, kGreen), 1000);
  EXPECT_EQ(count_all(live, kDimGreen), 0);

  ASSERT_TRUE(wait_for_exact_title(b.run, fresh + " (no data)")) << b.run.title();
  const Capture stale = picture_when(
      b.run, "extras_stale", [](const Capture& c) { return count_all(c, kDimGreen) > 1000; });
  EXPECT_EQ(count_all(stale, kGreen), 0);
  EXPECT_EQ(count_all(stale, kDimGreen), count_all(live, kGreen));  // the same pixels, dimmer

  b.feed("+1.2345E+0 VDC");
  ASSERT_TRUE(wait_for_exact_title(b.run, fresh)) << b.run.title();
  const Capture back = picture_when(b.run, "extras_fresh_again",
                                    [](const Capture& c) { return count_all(c, kGreen) > 1000; });
  EXPECT_EQ(count_all(back, kDimGreen), 0);
  EXPECT_EQ(count_all(back, kGreen), count_all(live, kGreen));
  b.run.key("Escape");
  EXPECT_EQ(b.run.wait_exit(), 0);
}

TEST(ExtrasWindow, TableModeShowsNoStaleness) {
  ExtrasRun b({"-rows5"});
  ASSERT_FALSE(b.sim.device().empty());
  b.feed("+1.2345E+0 VDC");
  const std::string fresh = b.title() + " | +1.2345V";
  ASSERT_TRUE(wait_for_exact_title(b.run, fresh)) << b.run.title();
  // Well past 3 s of silence the title is still the reading alone.
  EXPECT_FALSE(wait_until([&] { return b.run.title() != fresh; }, [] {}, milliseconds(4000)));
  b.run.key("Escape");
  EXPECT_EQ(b.run.wait_exit(), 0);
}

TEST(ExtrasWindow, AfterAHangUpANewMeterOnTheSameLinkContinuesTheSameLogs) {
  TempDir links;
  const std::string link = links.path() + "/meter";
  auto first = std::make_unique<MeterSim>(
      std::vector<std::string>{"--stdin", "--rate", "50", "--link", link, "--hangup-after", "4"},
      true);
  ASSERT_FALSE(first->device().empty());
  ProgramOptions options;
  options.args = {"COM7"};
  options.env = {{"COM7", link}};
  ProgramRun run(options);
  const std::string fixed = title_of("COM7");
  first->feed("+1.0000E+0 VDC\n");
  ASSERT_TRUE(wait_for_exact_title(run, fixed + " | +1.0000V")) << run.title();
  ASSERT_TRUE(first->wait_for_exit(8000));
  // The port hung up: at once stale, and the program goes on.
  ASSERT_TRUE(wait_for_exact_title(run, fixed + " | +1.0000V (no data)", seconds(3)))
      << run.title();
  EXPECT_TRUE(run.running());
  // Keys are still read while the device is missing.
  run.key("h");
  ASSERT_TRUE(wait_for_exact_title(run, fixed + " | +1.0000V (no data) (hold)", seconds(3)))
      << run.title();
  run.key("h");

  MeterSim second({"--stdin", "--rate", "50", "--link", link, "--ident", "FLUKE, 45, 0, 2.0 D2.0"},
                  true);
  ASSERT_FALSE(second.device().empty());
  second.feed("+2.0000E+0 VDC\n");
  const std::string again = "dialwise (COM7) 45, 0, 2.0 D2.0 | +2.0000V";
  ASSERT_TRUE(wait_for_exact_title(run, again, seconds(10))) << run.title();
  // One CSV file holds the readings before and after (written just after the title).
  const std::string csv_path = only_file_with_suffix(run.work_dir(), ".csv");
  ASSERT_TRUE(wait_until([&] { return count_crlf_lines(csv_path) == 3; }, [] {}, seconds(3)));
  const std::string csv = read_file(csv_path);
  EXPECT_NE(csv.find(",+1.0000,V,,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",+2.0000,V,,\r\n"), std::string::npos) << csv;
  EXPECT_EQ(count_crlf_lines(only_file_with_suffix(run.work_dir(), ".log")), 2);
  EXPECT_EQ(run.error_output(), "");
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(ExtrasWindow, KeysSTRAndHEachChangeTheWindow) {
  ExtrasRun b;
  ASSERT_FALSE(b.sim.device().empty());
  const std::string values[] = {"+1.2000E+0 VDC", "+1.3000E+0 VDC", "+1.1000E+0 VDC",
                                "+1.2500E+0 VDC"};
  for (const std::string& v : values) b.feed(v);
  ASSERT_TRUE(wait_for_exact_title(b.run, b.title() + " | +1.2500V")) << b.run.title();
  const Capture plain = picture_when(b.run, "extras_plain", [](const Capture& c) {
    return count_greens(c, 0, 0, c.width, c.height) > 1000;
  });

  // S: the statistics line along the bottom.
  const ExtrasBands with_stats = extras_bands(kWidth, kHeight, true, false);
  b.run.key("s");
  ASSERT_TRUE(wait_until(
      [&] {
        return count_greens(b.run.screenshot("extras_statistics"), 0, with_stats.stats_top, kWidth,
                            kHeight) > 200;
      },
      [] {}, seconds(5)));
  EXPECT_EQ(count_greens(plain, 0, with_stats.stats_top, kWidth, kHeight), 0);

  // T: the trend band below it, with its grid and trace.
  const ExtrasBands both = extras_bands(kWidth, kHeight, true, true);
  b.run.key("t");
  Capture trend;
  ASSERT_TRUE(wait_until(
      [&] {
        trend = b.run.screenshot("extras_trend");
        return count_colour(trend, kTrace, both.plot_left, both.band_top, kWidth, kHeight) > 20;
      },
      [] {}, seconds(5)));
  EXPECT_GT(count_colour(trend, kGrid, 0, both.band_top, kWidth, kHeight), 500);
  EXPECT_GT(count_greens(trend, 0, both.stats_top, kWidth, both.band_top), 200);

  // R: statistics and trend start again; with no reading since, the trace is gone
  // and the line only counts.
  const int line_before = count_greens(trend, 0, both.stats_top, kWidth, both.band_top);
  b.run.key("r");
  Capture reset;
  ASSERT_TRUE(wait_until(
      [&] {
        reset = b.run.screenshot("extras_reset");
        return count_colour(reset, kTrace, both.plot_left, both.band_top, kWidth, kHeight) == 0;
      },
      [] {}, seconds(5)));
  const int line_after = count_greens(reset, 0, both.stats_top, kWidth, both.band_top);
  EXPECT_GT(line_after, 0);
  EXPECT_LT(line_after * 4, line_before);

  // H: HOLD in yellow; the display keeps its reading while the logs take the next.
  b.feed("+1.2500E+0 VDC");  // a fresh reading, so no "(no data)" comes in between
  ASSERT_TRUE(wait_for_exact_title(b.run, b.title() + " | +1.2500V")) << b.run.title();
  b.run.key("h");
  ASSERT_TRUE(wait_for_exact_title(b.run, b.title() + " | +1.2500V (hold)")) << b.run.title();
  const Capture held = picture_when(b.run, "extras_hold",
                                    [](const Capture& c) { return count_all(c, kYellow) > 50; });
  EXPECT_GT(count_all(held, kYellow), 50);
  const std::string csv_path = only_file_with_suffix(b.run.work_dir(), ".csv");
  b.feed("+9.8765E+0 VDC");
  ASSERT_TRUE(wait_until([&] { return count_crlf_lines(csv_path) == 7; }, [] {}, seconds(5)));
  EXPECT_EQ(b.run.title().rfind(b.title() + " | +1.2500V", 0), 0u) << b.run.title();
  b.run.key("h");
  ASSERT_TRUE(b.run.wait_for_title(" | +9.8765V")) << b.run.title();
  b.run.key("Escape");
  EXPECT_EQ(b.run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
