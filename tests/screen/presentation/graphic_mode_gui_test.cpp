// Graphic mode of the real program on the simulated meter: the window's size, where
// the big digits and the units land in the stacked, side-by-side and banner layouts
// (read back from the X server and compared with the layout and the digit font's own
// glyph metrics), and the program without its digit font. Screenshots of the three
// layouts go to build/screenshots/.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/rounding.h"
#include "screen/presentation/layout_math.h"
#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const std::string kDigitFont = std::filesystem::path(DIALWISE_EXE).parent_path() / "unit.ttf";

// Lines as the meter sends them, and what the program makes of them.
struct Reading {
  std::string line;
  std::string title_part;  // the reading as the title shows it
  std::string value1, unit1, mode1;  // display forms: a plus sign shows as a space
  std::string value2, unit2, mode2;
};

const Reading kVolts{"+1.2345E+0 VDC", "| +1.2345V", " 1.2345", "V", "DC", "", "", ""};
const Reading kMilliamps{"-12.345E-3 ADC", "| -12.345mA", "-12.345", "mA", "DC", "", "", ""};
const Reading kMains{"+230.12E+0 VAC, +50.002E+0 FREQ", "| +230.12V / +50.002Hz",
                     " 230.12", "V", "AC", " 50.002", "Hz", ""};

// ---- What the digit font should put on the screen ----

// The columns a right-aligned text covers with ink, by FreeType's monochrome glyphs
// (hinted for monochrome output, whole-pixel advances, pair kerning), clipped to its
// box. right is exclusive.
struct InkColumns {
  int box_left = 0;
  int left = 0;
  int right = 0;
};

class DigitFont {
 public:
  DigitFont() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    if (library_ != nullptr && FT_New_Face(library_, kDigitFont.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~DigitFont() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  bool ok() const { return face_ != nullptr; }

  InkColumns right_aligned(const std::string& text, int size, int right_edge) {
    struct Glyph {
      int advance, left, width;
      FT_UInt index;
      int ink_from, ink_to;  // covered columns of the image, ink_to exclusive; none: equal
    };
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
    std::vector<Glyph> glyphs;
    for (unsigned char c : text) {
      const FT_UInt index = FT_Get_Char_Index(face_, c);
      FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
      const FT_GlyphSlot slot = face_->glyph;
      Glyph glyph{static_cast<int>((slot->advance.x + 32) >> 6), slot->bitmap_left,
                  static_cast<int>(slot->bitmap.width), index, 0, 0};
      // A blank glyph (the space) may still come as an empty image of one pixel.
      const FT_Bitmap& image = slot->bitmap;
      for (unsigned row = 0; row < image.rows; ++row) {
        const unsigned char* line = image.buffer + static_cast<long>(row) * image.pitch;
        for (int column = 0; column < glyph.width; ++column) {
          if (((line[column >> 3] >> (7 - (column & 7))) & 1) == 0) continue;
          if (glyph.ink_from == glyph.ink_to) glyph.ink_from = glyph.ink_to = column;
          glyph.ink_from = std::min(glyph.ink_from, column);
          glyph.ink_to = std::max(glyph.ink_to, column + 1);
        }
      }
      glyphs.push_back(glyph);
    }
    // Pen positions from the box's left edge, and the box's width: the last glyph
    // counts with whatever reaches furthest, its advance or its image.
    std::vector<int> pens;
    int pen = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (i > 0 && FT_HAS_KERNING(face_)) {
        FT_Vector delta{0, 0};
        FT_Get_Kerning(face_, glyphs[i - 1].index, glyphs[i].index, FT_KERNING_DEFAULT, &delta);
        pen += static_cast<int>((delta.x + 32) >> 6);
      }
      pens.push_back(pen);
      if (i + 1 < glyphs.size()) pen += glyphs[i].advance;
    }
    const Glyph& last = glyphs.back();
    int last_extent = std::max({last.advance, last.width, last.width + last.left});
    if (last.left < 0) last_extent -= last.left;
    const int width = pens.back() + last_extent;

    InkColumns ink;
    ink.box_left = right_edge - width;
    ink.left = right_edge;
    ink.right = ink.box_left;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (glyphs[i].ink_from == glyphs[i].ink_to) continue;
      const int image_left = ink.box_left + pens[i] + glyphs[i].left;
      ink.left = std::min(ink.left, std::max(image_left + glyphs[i].ink_from, ink.box_left));
      ink.right = std::max(ink.right, std::min(image_left + glyphs[i].ink_to, right_edge));
    }
    return ink;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// ---- What the window shows ----

bool is_green(Rgb c) { return c.g >= 128 && c.r < 64 && c.b < 64; }

// The green pixels of a rectangle (clipped to the picture): the outermost columns
// and rows, inclusive.
struct GreenArea {
  bool any = false;
  int left = 0, right = 0, top = 0, bottom = 0;
};

GreenArea green_in(const Capture& shot, int x0, int x1, int y0, int y1) {
  GreenArea area;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, shot.width);
  y1 = std::min(y1, shot.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!is_green(shot.at(x, y))) continue;
      if (!area.any) area = {true, x, x, y, y};
      area.left = std::min(area.left, x);
      area.right = std::max(area.right, x);
      area.top = std::min(area.top, y);
      area.bottom = std::max(area.bottom, y);
    }
  }
  return area;
}

// Where the program's layout puts things on a surface of this size.
struct Layout {
  LayoutKind kind;
  FontSizes sizes;
  TextPositions at;
};

Layout layout_of(int width, int height) {
  Layout layout;
  layout.kind = layout_for(aspect_ratio(width, height));
  layout.sizes = font_sizes(layout.kind, width, height);
  // A font's measured height is its size.
  const FontHeights heights{layout.sizes.val1, layout.sizes.unit1, layout.sizes.val2,
                            layout.sizes.unit2};
  layout.at = text_positions(layout.kind, width, height, heights);
  return layout;
}

// Everything that is wrong with the picture for this reading; empty when it is right.
std::vector<std::string> check_picture(const Capture& shot, const Reading& reading,
                                       DigitFont& font) {
  std::vector<std::string> wrong;
  auto expect = [&](bool holds, const std::string& what) {
    if (!holds) wrong.push_back(what);
  };
  const int w = shot.width;
  const int h = shot.height;
  // The surface has the window's size, so the window shows its pixels unblended:
  // green on black and nothing else.
  int other_colours = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = shot.at(x, y);
      if (!(c == kPalette16[0] || c == kPalette16[2])) ++other_colours;
    }
  }
  expect(other_colours == 0, std::to_string(other_colours) + " pixels neither black nor green");
  const Layout layout = layout_of(w, h);
  const TextPositions& at = layout.at;
  const bool one_line = layout.kind != LayoutKind::stacked;

  struct Display {
    const char* name;
    const std::string& value;
    const std::string& unit;
    const std::string& mode;
    int value_size, value_x, value_y, unit_size, unit_x, unit_y;
  };
  const Display displays[] = {
      {"primary", reading.value1, reading.unit1, reading.mode1, layout.sizes.val1, at.VAL1X,
       at.VAL1Y, layout.sizes.unit1, at.UNIT1X, at.UNIT1Y},
      {"secondary", reading.value2, reading.unit2, reading.mode2, layout.sizes.val2, at.VAL2X,
       at.VAL2Y, layout.sizes.unit2, at.UNIT2X, at.UNIT2Y},
  };
  std::optional<GreenArea> primary_digits;
  for (const Display& d : displays) {
    const std::string name = d.name;
    if (d.value.empty()) {
      // Nothing at all where the value and its unit would go (in the one-line
      // layouts the primary reading shares the rows, so only the unit's place).
      const int from = one_line ? d.unit_x : 0;
      expect(!green_in(shot, from, w, d.value_y, d.value_y + d.value_size).any,
             name + ": drawn although the reading has no " + name + " display");
      continue;
    }
    const InkColumns ink = font.right_aligned(d.value, d.value_size, d.value_x);
    expect(ink.box_left >= 0, name + " value's box starts left of the window at " +
                                  std::to_string(ink.box_left));
    // The value's rows, from its own left neighbour (the window's edge, or the
    // primary reading's unit column) to its unit. In the one-line layouts the
    // secondary value is looked for in every row: it must turn up beside the primary.
    const bool beside = &d == &displays[1] && one_line;
    const int from = beside ? ink.left - w / 50 : 0;
    const GreenArea digits = beside ? green_in(shot, from, d.unit_x, 0, h)
                                    : green_in(shot, from, d.unit_x, d.value_y, d.value_y + d.value_size);
    expect(digits.any, name + " value: no green digits");
    if (!digits.any) continue;
    const std::string seen = " (seen " + std::to_string(digits.left) + ".." +
                             std::to_string(digits.right) + ", expected " +
                             std::to_string(ink.left) + ".." + std::to_string(ink.right - 1) + ")";
    expect(std::abs(digits.right - (ink.right - 1)) <= 2,
           name + " value does not end at its right edge " + std::to_string(d.value_x) + seen);
    expect(std::abs(digits.left - ink.left) <= 2, name + " value does not start where its width says" + seen);
    if (&d == &displays[0]) primary_digits = digits;

    // The unit right of the value's edge, starting at its own X, and the mode one
    // line lower.
    const int unit_columns = d.unit_x + 2 * d.unit_size;  // short of the secondary value
    const GreenArea unit = green_in(shot, d.value_x, unit_columns, d.unit_y, d.unit_y + d.unit_size);
    expect(unit.any, name + " unit: nothing drawn at " + std::to_string(d.unit_x) + "," +
                         std::to_string(d.unit_y));
    expect(!unit.any || (unit.left >= d.unit_x && unit.left <= d.unit_x + d.unit_size / 2),
           name + " unit does not start at " + std::to_string(d.unit_x) + " (seen " +
               std::to_string(unit.left) + ")");
    const GreenArea mode = green_in(shot, d.value_x, unit_columns, d.unit_y + d.unit_size,
                                    d.unit_y + 2 * d.unit_size);
    expect(mode.any == !d.mode.empty(), name + " mode: " + (d.mode.empty() ? "drawn" : "missing"));

    if (&d == &displays[1] && primary_digits) {
      // Stacked: the secondary reading stands wholly above the primary one. One line:
      // both share the rows, the secondary one right of the primary one.
      if (one_line) {
        expect(digits.top < primary_digits->bottom && digits.bottom > primary_digits->top &&
                   digits.left > primary_digits->right,
               "the two readings are not on one line");
      } else {
        expect(digits.bottom < primary_digits->top, "the secondary reading is not above the primary one");
      }
    }
  }
  return wrong;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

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

  DigitFont font;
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
    for (size_t at = text.find(box_title); at != std::string::npos; at = text.find(box_title, at + 1))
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
  })) << boxes << " boxes";
  EXPECT_FALSE(wait_until([&] { return reports() > 12; }, nullptr, std::chrono::milliseconds(300)));
  EXPECT_EQ(boxes, 12);
  // Each reading asks twice more, and the program goes on with it.
  for (const Reading* reading : {&kVolts, &kMains}) {
    const int before = boxes;
    send(*reading);
    EXPECT_TRUE(answer_until([&] { return run->title().find(reading->title_part) != std::string::npos; }))
        << run->title();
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
