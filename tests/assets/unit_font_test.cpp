// The generated digit font: the metrics the graphic layout and right alignment
// rely on, read back through FreeType the way the program reads them, and the
// monochrome rendering of a reading at the main display's size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace dialwise {
namespace {

using testing::read_file;

const std::string kFontPath = std::string(DIALWISE_BUILD_DIR) + "/unit.ttf";
constexpr long kCell = 380;  // font units: every digit, sign, letter and the space

class UnitFont : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    ASSERT_EQ(FT_New_Face(library_, kFontPath.c_str(), 0, &face_), 0) << kFontPath;
  }
  void TearDown() override {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  // Loads a glyph in font units, unhinted.
  void load_unscaled(FT_UInt index) {
    ASSERT_EQ(FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  }
  FT_BBox control_box() {
    FT_BBox box;
    FT_Outline_Get_CBox(&face_->glyph->outline, &box);
    return box;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(UnitFont, FaceMetricsAsTheLayoutExpectsThem) {
  EXPECT_EQ(face_->units_per_EM, 1000);
  EXPECT_EQ(face_->ascender, 800);
  EXPECT_EQ(face_->descender, -200);
  EXPECT_EQ(face_->height, 1000);
  EXPECT_TRUE(FT_IS_SCALABLE(face_));
  // No kerning: every cell of a reading is equally wide.
  EXPECT_FALSE(FT_HAS_KERNING(face_));
}

TEST_F(UnitFont, CellWidths) {
  const std::pair<char32_t, long> table[] = {
      // clang-format off
      {U'0', kCell}, {U'1', kCell}, {U'2', kCell}, {U'3', kCell}, {U'4', kCell},
      {U'5', kCell}, {U'6', kCell}, {U'7', kCell}, {U'8', kCell}, {U'9', kCell},
      {U'-', kCell}, {U' ', kCell}, {U'+', kCell}, {U'E', kCell}, {U'b', kCell},
      {U'.', 0},     {U',', 0},     {U':', 0},
      // clang-format on
  };
  for (const auto& [ch, advance] : table) {
    const FT_UInt index = FT_Get_Char_Index(face_, ch);
    ASSERT_NE(index, 0u) << "no glyph for " << static_cast<char>(ch);
    load_unscaled(index);
    EXPECT_EQ(face_->glyph->advance.x, advance) << static_cast<char>(ch);
  }
}

// Any glyph that takes a cell stays inside it, so right alignment is exact and
// neighbours never touch; digits and the minus stand on the baseline.
TEST_F(UnitFont, EveryCellGlyphStaysInsideItsCell) {
  for (char32_t ch = 0x20; ch < 0x7F; ++ch) {
    const FT_UInt index = FT_Get_Char_Index(face_, ch);
    if (index == 0) continue;
    load_unscaled(index);
    const long advance = face_->glyph->advance.x;
    if (advance == 0) {
      EXPECT_TRUE(ch == U'.' || ch == U',' || ch == U':') << static_cast<char>(ch);
      continue;
    }
    EXPECT_EQ(advance, kCell) << static_cast<char>(ch);
    if (face_->glyph->outline.n_points == 0) continue;  // the space
    const FT_BBox box = control_box();
    EXPECT_GE(box.xMin, 0) << static_cast<char>(ch);
    EXPECT_LE(box.xMax, kCell) << static_cast<char>(ch);
    EXPECT_LE(box.yMax, face_->ascender) << static_cast<char>(ch);
    EXPECT_GE(box.yMin, face_->descender) << static_cast<char>(ch);
    const bool on_baseline = (ch >= U'0' && ch <= U'9') || ch == U'-';
    if (on_baseline) {
      EXPECT_GE(box.yMin, 0) << static_cast<char>(ch);
    }
  }
}

// Both cases of every letter a segment display can show have a glyph; where one
// case cannot be drawn it shows the other case's form.
TEST_F(UnitFont, LettersOfASegmentDisplay) {
  for (const char ch : std::string("AaBbCcDdEeFfGgHhIiJjLlNnOoPpQqRrSsTtUuYy"))
    EXPECT_NE(FT_Get_Char_Index(face_, static_cast<unsigned char>(ch)), 0u) << ch;
  const auto same = [this](char a, char b) {
    return FT_Get_Char_Index(face_, static_cast<unsigned char>(a)) ==
           FT_Get_Char_Index(face_, static_cast<unsigned char>(b));
  };
  for (const char* pair : {"Bb", "Dd", "Qq", "Rr", "Tt", "Yy"})
    EXPECT_TRUE(same(pair[0], pair[1])) << pair;
  for (const char* pair : {"Cc", "Hh", "Oo", "Uu", "Ii", "Aa", "Ee", "Nn", "Jj"})
    EXPECT_FALSE(same(pair[0], pair[1])) << pair;
}

TEST_F(UnitFont, CharactersWithoutAGlyphShowTheMissingGlyphBox) {
  // K cannot be drawn in segments; micro and ohm are drawn in the unit font only.
  for (const char32_t ch : {U'K', U'k', U'\u00B5', U'\u03A9', U'%'})
    EXPECT_EQ(FT_Get_Char_Index(face_, ch), 0u) << static_cast<unsigned>(ch);
  load_unscaled(0);
  EXPECT_GT(face_->glyph->outline.n_contours, 0);
  EXPECT_EQ(face_->glyph->advance.x, kCell);
  const FT_BBox box = control_box();
  EXPECT_GE(box.xMin, 0);
  EXPECT_LE(box.xMax, kCell);
  // It fills the digit body's height, so it cannot pass for a dot or a dash.
  EXPECT_GE(box.yMax - box.yMin, 500);
}

struct RenderedGlyph {
  int pen;    // pixels from the text's left edge
  int left;   // image left edge, relative to the pen
  int width;  // image width
  int top;    // image top above the baseline
  int rows;
  int advance;
  std::vector<bool> covered;  // rows x width, row 0 at the top

  bool at(int x, int y) const { return covered[static_cast<size_t>(y) * width + x]; }
};

// Renders text the way the program measures and draws it: monochrome, hinted for
// monochrome output, pen moved by the whole-pixel advances.
std::vector<RenderedGlyph> render_mono(FT_Face face, int pixel_size, const std::string& text) {
  std::vector<RenderedGlyph> out;
  if (FT_Set_Pixel_Sizes(face, 0, pixel_size) != 0) return out;
  int pen = 0;
  for (const char ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(ch));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return {};
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    RenderedGlyph glyph{pen,
                        slot->bitmap_left,
                        static_cast<int>(bitmap.width),
                        slot->bitmap_top,
                        static_cast<int>(bitmap.rows),
                        static_cast<int>(slot->advance.x >> 6),
                        {}};
    for (int y = 0; y < glyph.rows; ++y)
      for (int x = 0; x < glyph.width; ++x)
        glyph.covered.push_back(bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80 >> (x % 8)));
    out.push_back(std::move(glyph));
    pen += out.back().advance;
  }
  return out;
}

// The program's width of a text: advances, the last glyph by its image if wider.
int measured_width(const std::vector<RenderedGlyph>& glyphs) {
  if (glyphs.empty()) return 0;
  const RenderedGlyph& last = glyphs.back();
  int last_width = std::max({last.advance, last.width, last.width + last.left});
  if (last.left < 0) last_width -= last.left;
  return last.pen + last_width;
}

// A stacked 800 x 600 window draws the primary value at 232 pixels, right-aligned
// at x = 560: the widest readings must fit between the left edge and there.
TEST_F(UnitFont, ReadingsFitTheMainDisplayAt232Pixels) {
  constexpr int kPixelSize = 232;
  constexpr int kRightEdge = 560;
  const int cell = static_cast<int>(std::lround(kCell * kPixelSize / 1000.0));
  for (const std::string text : {" 1.2345", "-12.345", "-0.0012", " 10.000", " 88.888"}) {
    const auto glyphs = render_mono(face_, kPixelSize, text);
    ASSERT_EQ(glyphs.size(), text.size()) << text;
    const auto cells = std::count_if(text.begin(), text.end(), [](char c) { return c != '.'; });
    const int width = measured_width(glyphs);
    EXPECT_EQ(width, cells * cell) << text;
    EXPECT_LE(width, kRightEdge) << text;
  }
}

// Pixels covered by one glyph, in text coordinates (x from the text's left edge,
// y upwards from the baseline).
std::vector<std::pair<int, int>> pixels_of(const RenderedGlyph& glyph) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < glyph.rows; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (glyph.at(x, y)) out.emplace_back(glyph.pen + glyph.left + x, glyph.top - 1 - y);
  return out;
}

// The decimal point takes no cell: it is drawn in the gap between the digits
// before and after it, clear of both, down on the baseline.
TEST_F(UnitFont, DecimalPointSitsClearBetweenItsDigitsOnTheBaseline) {
  for (const int pixel_size : {72, 120, 232, 400}) {
    const auto glyphs = render_mono(face_, pixel_size, "8.8");
    ASSERT_EQ(glyphs.size(), 3u) << pixel_size;
    EXPECT_EQ(glyphs[1].advance, 0);
    EXPECT_EQ(glyphs[2].pen, glyphs[0].advance);
    auto digits = pixels_of(glyphs[0]);
    const auto after = pixels_of(glyphs[2]);
    digits.insert(digits.end(), after.begin(), after.end());
    const auto point = pixels_of(glyphs[1]);
    ASSERT_FALSE(point.empty());
    int lowest_digit = digits.front().second;
    for (const auto& [x, y] : digits) lowest_digit = std::min(lowest_digit, y);
    int lowest_point = point.front().second;
    for (const auto& [px, py] : point) {
      lowest_point = std::min(lowest_point, py);
      for (const auto& [dx, dy] : digits)
        ASSERT_FALSE(std::abs(px - dx) <= 1 && std::abs(py - dy) <= 1)
            << "the point touches a digit at " << px << "," << py << " size " << pixel_size;
    }
    // Its foot is on the baseline with the digits' feet.
    EXPECT_EQ(lowest_point, lowest_digit) << pixel_size;
    // Right of the first digit's foot, left of the second one's.
    const auto foot = [](const std::vector<std::pair<int, int>>& pixels, int y, bool rightmost) {
      int best = rightmost ? -1000000 : 1000000;
      for (const auto& [x, py] : pixels)
        if (py == y) best = rightmost ? std::max(best, x) : std::min(best, x);
      return best;
    };
    int point_left = 1000000;
    int point_right = -1000000;
    for (const auto& [x, y] : point) {
      point_left = std::min(point_left, x);
      point_right = std::max(point_right, x);
    }
    EXPECT_LT(foot(pixels_of(glyphs[0]), lowest_digit, true), point_left) << pixel_size;
    EXPECT_GT(foot(after, lowest_digit, false), point_right) << pixel_size;
  }
}

// The build writes the same bytes every time.
TEST(UnitFontBuild, TheScriptWritesTheSameBytesEveryTime) {
#ifdef _WIN32
  GTEST_SKIP() << "the build's scripts run on the build machine, not under Windows";
#endif
  const std::string python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "no " << python;
  const std::filesystem::path dir = testing::make_scratch_directory("unit_font_test");
  ASSERT_FALSE(dir.empty());
  const std::string script = std::string(DIALWISE_SOURCE_DIR) + "/assets/make_unit_font.py";
  std::vector<std::string> copies;
  for (const char* name : {"first.ttf", "second.ttf"}) {
    const std::string out = (dir / name).string();
    const std::string command = python + " '" + script + "' '" + out + "' --version 1.0";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    copies.push_back(read_file(out));
  }
  std::filesystem::remove_all(dir);
  EXPECT_GT(copies[0].size(), 1000u);
  EXPECT_EQ(copies[0], copies[1]);
}

}  // namespace
}  // namespace dialwise
