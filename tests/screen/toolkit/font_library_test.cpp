// Text on surfaces with real DejaVu fonts. The expected widths and images are worked
// out here straight from FreeType's glyph metrics and bitmaps, apart from the library.
#include "screen/toolkit/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "tests/support/test_files.h"

namespace dialwise {
namespace {

// The tests read the fonts from this fixed system folder, so they need the DejaVu files installed
// there.
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
const std::string kMono = kFonts + "DejaVuSansMono.ttf";
const std::string kSans = kFonts + "DejaVuSans.ttf";
const std::string kSerif = kFonts + "DejaVuSerif.ttf";
const std::string kSerifItalic = kFonts + "DejaVuSerif-Italic.ttf";

constexpr uint8_t kPaint = 9;  // what the surface holds before a draw
// The three colours differ so that a test can tell ink, the blank part of the text box and
// untouched surface apart by pixel value alone.
constexpr uint8_t kFore = 2;
constexpr uint8_t kBack = 0;

// FreeType used directly: the reference the library is checked against.
class Reference {
 public:
  // The checks are EXPECT because an ASSERT returns from its function, which a constructor does
  // not allow. The 0 passed as pixel width makes FreeType use the height for both, so size alone
  // sets the scale.
  Reference(const std::string& path, int size) : size_(size) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0) << path;
    EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, size), 0);
  }
  // The face goes first: closing the library also destroys the faces opened from it, and a later
  // FT_Done_Face would touch freed memory.
  ~Reference() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  // FreeType answers 0 for a character the font does not map, and 0 is also the index of the
  // missing glyph. The tests below therefore write {0} for the picture such a character must get.
  FT_UInt index(char32_t code_point) const { return FT_Get_Char_Index(face_, code_point); }

  // The text is in code page 437, one byte per character, so each byte goes through the table
  // before the font is asked. Reading the bytes as unsigned char keeps those above 127, such as
  // \xEA, from turning negative.
  std::vector<FT_UInt> indices(const std::string& cp437) const {
    std::vector<FT_UInt> out;
    for (unsigned char c : cp437) out.push_back(index(cp437_to_unicode(c)));
    return out;
  }

  struct Image {
    // left runs from the pen to the bitmap's first column and is negative when the ink starts
    // before the pen. top runs from the baseline up to the bitmap's first row, so a larger value
    // sits higher on the surface.
    int advance, left, top, width, rows;
    // Row by row without padding, so the pixel at row r and column c is bits[r * width + c].
    std::vector<uint8_t> bits;  // 1 where covered
  };

  // FreeType renders each glyph into the same slot of the face, so everything needed is copied out
  // before the next load replaces it. The mono target gives pixels that are either covered or not,
  // which allows exact comparison.
  Image image(FT_UInt glyph) const {
    EXPECT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_GlyphSlot slot = face_->glyph;
    EXPECT_EQ(slot->bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
    // Advances come in 64ths of a pixel: 1536 becomes 24.
    Image out{static_cast<int>(slot->advance.x / 64),
              slot->bitmap_left,
              slot->bitmap_top,
              static_cast<int>(slot->bitmap.width),
              static_cast<int>(slot->bitmap.rows),
              {}};
    // A mono bitmap packs eight pixels into a byte with the leftmost in the highest bit, and its
    // rows lie pitch bytes apart, which can be more than the width needs. Column 10 is thus in
    // byte 1 of its row, shifted down by 7 - 2 = 5.
    for (int r = 0; r < out.rows; ++r)
      for (int c = 0; c < out.width; ++c)
        out.bits.push_back((slot->bitmap.buffer[r * slot->bitmap.pitch + c / 8] >> (7 - c % 8)) &
                           1);
    return out;
  }

  // The correction between two neighbouring glyphs in whole pixels, negative when they move
  // closer: a delta of -128 gives -2. A face without kerning data gives 0.
  int kerning(FT_UInt left, FT_UInt right) const {
    if (!FT_HAS_KERNING(face_)) return 0;
    FT_Vector delta{};
    FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &delta);
    return static_cast<int>(delta.x / 64);
  }

  // Rows from the top of the text box down to the baseline. The box is size_ rows high while the
  // font's own line height may be larger, so the ascender is scaled by the same ratio: ascender 38
  // and height 47 at size 40 give 32.34, rounded to 32. Both metrics are in the same unit, which
  // cancels out.
  int baseline() const {
    const auto& m = face_->size->metrics;
    return static_cast<int>(std::lround(double(m.ascender) * size_ / double(m.height)));
  }

  int advances_only(const std::vector<FT_UInt>& glyphs) const {
    int sum = 0;
    for (FT_UInt g : glyphs) sum += image(g).advance;
    return sum;
  }

  // Glyphs before the last count with their advance, since the next one starts there, and each
  // pair adds its kerning. The last one has no successor, so its ink must fit as well. No glyphs
  // give 0.
  int width(const std::vector<FT_UInt>& glyphs) const {
    int sum = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const Image g = image(glyphs[i]);
      if (i > 0) sum += kerning(glyphs[i - 1], glyphs[i]);
      if (i + 1 < glyphs.size()) {
        sum += g.advance;
      } else {
        // The last glyph takes the largest of its advance, its bitmap width and the bitmap's right
        // edge, and any part left of the pen is added on top. With advance 14, width 20 and left
        // -4 that is max(14, 20, 16) + 4 = 24.
        int last = std::max({g.advance, g.width, g.width + g.left});
        sum += last + (g.left < 0 ? -g.left : 0);
      }
    }
    return sum;
  }

  // The surface as it must look after drawing the glyphs at (x, y) on a surface
  // filled with kPaint.
  Surface drawn(int surface_width, int surface_height, int x, int y,
                const std::vector<FT_UInt>& glyphs) const {
    Surface s(surface_width, surface_height);
    std::fill(s.pixels.begin(), s.pixels.end(), kPaint);
    const int box_width = width(glyphs);
    // Ink and background share this one test, so both are cut at the text box as well as at the
    // surface. Without the surface half, a box hanging over an edge would index outside the
    // pixels.
    auto inside = [&](int px, int py) {
      return px >= x && px < x + box_width && py >= y && py < y + size_ && px >= 0 &&
             px < surface_width && py >= 0 && py < surface_height;
    };
    // The background goes down for the whole box before any glyph, as filling it later would wipe
    // out ink.
    for (int py = y; py < y + size_; ++py)
      for (int px = x; px < x + box_width; ++px)
        if (inside(px, py)) s.at(px, py) = kBack;
    int pen = x;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      // Kerning moves the pen before the glyph is placed, so it shifts this glyph and all that
      // follow.
      if (i > 0) pen += kerning(glyphs[i - 1], glyphs[i]);
      const Image g = image(glyphs[i]);
      for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.width; ++c) {
          const int px = pen + g.left + c;
          // With y 30, baseline 32 and top 29 the bitmap's first row lands on surface row 33.
          const int py = y + baseline() - g.top + r;
          // Uncovered bits are skipped rather than painted as background, because a glyph's bitmap
          // may overlap the ink of the one before it.
          if (g.bits[r * g.width + c] && inside(px, py)) s.at(px, py) = kFore;
        }
      pen += g.advance;
    }
    return s;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int size_;
};

// Starts from the same kPaint fill as Reference::drawn, so whole pixel arrays can be compared. The
// draw colours are set on the surface because FontLibrary::draw takes none as arguments.
Surface painted(int width, int height) {
  Surface s(width, height);
  std::fill(s.pixels.begin(), s.pixels.end(), kPaint);
  s.foreground = kFore;
  s.background = kBack;
  return s;
}

int count(const Surface& s, uint8_t colour) {
  return static_cast<int>(std::count(s.pixels.begin(), s.pixels.end(), colour));
}

struct TextCase {
  std::string font;
  int size;
  std::string text;
};

TEST(FontLibrary, WidthIsTheAdvancesPlusKerningWithTheLastGlyphRule) {
  const TextCase cases[] = {
      // clang-format off
      {kSans, 40, "AVTo"},         {kSans, 33, " 1.2345"}, {kMono, 40, "-0.0012"},
      {kMono, 17, "k\xEA"},        {kSerifItalic, 40, "f"}, {kSerifItalic, 40, "1Wf"},
      {kSerifItalic, 51, "j"},
      // clang-format on
  };
  FontLibrary fonts;
  for (const auto& c : cases) {
    const int32_t handle = fonts.load(c.font, c.size);
    ASSERT_NE(handle, 0) << c.font;
    const Reference ref(c.font, c.size);
    EXPECT_EQ(fonts.text_width(handle, c.text), ref.width(ref.indices(c.text)))
        << c.font << " '" << c.text << "'";
  }
}

TEST(FontLibrary, TheCasesAboveReallyExerciseKerningAndWideLastGlyphs) {
  // Guards the table above: kerning changes "AV", and an italic f reaches beyond its
  // advance and starts left of the pen.
  const Reference sans(kSans, 40);
  EXPECT_LT(sans.kerning(sans.index('A'), sans.index('V')), 0);
  const Reference italic(kSerifItalic, 40);
  const auto f = italic.image(italic.index('f'));
  EXPECT_GT(f.width, f.advance);
  EXPECT_LT(f.left, 0);
  FontLibrary fonts;
  const int32_t handle = fonts.load(kSerifItalic, 40);
  // Follows from the two checks above: the width exceeds the advance and left is negative, so the
  // bitmap width is the largest term and -left is added to it.
  EXPECT_EQ(fonts.text_width(handle, "f"), f.width - f.left);
  EXPECT_GT(fonts.text_width(handle, "f"), f.advance);
}

TEST(FontLibrary, DrawPaintsTheWholeBoxAndTheGlyphsWhereFreeTypePutsThem) {
  // Italic f and j reach outside the box on the left and at the bottom, the capital
  // E acute (byte 144) above its top: those parts are cut off.
  const TextCase cases[] = {
      {kSans, 40, "AVTo"}, {kMono, 48, "-12.345"}, {kSerifItalic, 40, "fWj"}, {kSans, 40, "\x90t"}};
  FontLibrary fonts;
  for (const auto& c : cases) {
    const int32_t handle = fonts.load(c.font, c.size);
    const Reference ref(c.font, c.size);
    Surface s = painted(400, 100);
    fonts.draw(handle, s, 20, 30, c.text);
    const Surface expected = ref.drawn(400, 100, 20, 30, ref.indices(c.text));
    EXPECT_EQ(s.pixels, expected.pixels) << c.font << " '" << c.text << "'";
    // The box is exactly width x size and everything in it is painted.
    const int width = fonts.text_width(handle, c.text);
    // A pixel left unpainted inside the box would lower this sum and one painted outside would
    // raise it. It holds only while the whole box lies on the surface, since clipping would shrink
    // the count.
    EXPECT_EQ(count(s, kFore) + count(s, kBack), width * c.size);
    EXPECT_GT(count(s, kFore), 0);
  }
}

TEST(FontLibrary, RightAlignedValuesEndJustBeforeTheirX) {
  FontLibrary fonts;
  const int32_t handle = fonts.load(kMono, 60);
  const int right = 300;
  const int top = 10;
  for (const std::string value : {" 1.2345", "-12.345", "+9.9"}) {
    Surface s = painted(400, 90);
    // Measuring first and drawing at right - width is how a caller aligns to the right. It works
    // only if text_width and the box that draw paints agree to the pixel.
    const int width = fonts.text_width(handle, value);
    fonts.draw(handle, s, right - width, top, value);
    // The right edge is exclusive: a width of 252 covers columns 48 to 299 and leaves column 300
    // alone. Every row is looked at, so a box that is too short or ragged fails too.
    for (int y = top; y < top + 60; ++y) {
      EXPECT_NE(s.at(right - 1, y), kPaint) << value << " row " << y;
      EXPECT_EQ(s.at(right, y), kPaint) << value << " row " << y;
      EXPECT_NE(s.at(right - width, y), kPaint) << value << " row " << y;
      EXPECT_EQ(s.at(right - width - 1, y), kPaint) << value << " row " << y;
    }
    EXPECT_EQ(s.at(right - 1, top - 1), kPaint);
    EXPECT_EQ(s.at(right - 1, top + 60), kPaint);
  }
}

TEST(FontLibrary, ClipsAtEverySurfaceEdge) {
  // Drawn on a small surface, the text must look like the same draw on a larger one,
  // cut to the small surface's window.
  FontLibrary fonts;
  const int32_t handle = fonts.load(kSans, 40);
  const std::string text = "W8j";
  const int width = fonts.text_width(handle, text);
  const int w = 60;
  const int h = 30;
  // The positions overlap corners and edges, leave only a few columns or a single pixel visible,
  // or lie just outside, where -width, w, -40 and h each miss the surface by nothing. The
  // thousands check draws far away.
  const std::pair<int, int> positions[] = {
      {-15, -12}, {w - 20, h - 15}, {-30, h - 8}, {w - 10, -25}, {-width + 3, 0}, {w - 1, h - 1},
      {-1000, 5}, {5, 1000},        {-width, 0},  {w, 0},        {0, -40},        {0, h}};
  const int margin = 200;
  for (const auto& [x, y] : positions) {
    Surface small = painted(w, h);
    fonts.draw(handle, small, x, y, text);
    Surface large = painted(w + 2 * margin, h + 2 * margin);
    // For x = -1000 the large surface is left undrawn: the text is nowhere near the window, which
    // must then hold nothing but kPaint.
    if (x > -margin && y > -margin) fonts.draw(handle, large, x + margin, y + margin, text);
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px)
        ASSERT_EQ(small.at(px, py), large.at(px + margin, py + margin)) << x << "," << y;
  }
  // A draw overlapping a corner did paint inside.
  Surface corner = painted(w, h);
  fonts.draw(handle, corner, -15, -12, text);
  EXPECT_GT(count(corner, kFore), 0);
  EXPECT_GT(count(corner, kBack), 0);
}

TEST(FontLibrary, MicroAndOhmBytesDrawTheirGreekLetters) {
  FontLibrary fonts;
  const int32_t handle = fonts.load(kSans, 40);
  const Reference ref(kSans, 40);
  // The picture of glyph 0 in the same place. Comparing against it rules out a pass in which the
  // byte merely showed as the missing glyph.
  const Surface missing = ref.drawn(80, 60, 10, 5, {0});
  // The code points are written out instead of taken from cp437_to_unicode, so a wrong entry in
  // that table cannot slip into the expected picture.
  for (const auto& [byte, code_point] :
       {std::pair{'\xE6', U'\u00B5'}, std::pair{'\xEA', U'\u03A9'}}) {
    const FT_UInt glyph = ref.index(code_point);
    ASSERT_NE(glyph, 0u);
    Surface s = painted(80, 60);
    fonts.draw(handle, s, 10, 5, std::string(1, byte));
    EXPECT_EQ(s.pixels, ref.drawn(80, 60, 10, 5, {glyph}).pixels) << int(byte);
    EXPECT_NE(s.pixels, missing.pixels);
  }
}

TEST(FontLibrary, ACharacterTheFontLacksShowsTheMissingGlyph) {
  // DejaVu Serif has no peseta sign (code page 437 byte 158).
  FontLibrary fonts;
  const int32_t handle = fonts.load(kSerif, 40);
  const Reference ref(kSerif, 40);
  // The test needs a character the font really lacks; a font that had the sign would make the rest
  // meaningless.
  ASSERT_EQ(ref.index(U'\u20A7'), 0u);
  Surface s = painted(120, 60);
  // The leading 1 puts the missing glyph at a pen position other than the start, so its placement
  // is checked along with its shape.
  fonts.draw(handle, s, 10, 5, "1\x9E");
  EXPECT_EQ(s.pixels, ref.drawn(120, 60, 10, 5, {ref.index('1'), 0}).pixels);
  EXPECT_EQ(fonts.text_width(handle, "\x9E"), ref.width({0}));
}

TEST(FontLibrary, RedrawingRendersNoGlyphAgain) {
  FontLibrary fonts;
  const int32_t value = fonts.load(kMono, 120);
  const int32_t unit = fonts.load(kMono, 40);
  Surface s = painted(800, 300);
  // The value is both measured and drawn, so the count of 10 below also shows that measuring and
  // drawing share one rendering of each glyph.
  auto reading = [&] {
    fonts.draw(value, s, 500 - fonts.text_width(value, " 1.2345"), 10, " 1.2345");
    fonts.draw(unit, s, 520, 20, "V");
    fonts.draw(unit, s, 520, 60, "DC");
  };
  reading();
  const uint64_t first = fonts.glyph_renders();
  EXPECT_EQ(first, 10u);  // " 1.2345" has 7 distinct bytes, then V, D, C
  reading();
  EXPECT_EQ(fonts.glyph_renders(), first);
  fonts.draw(value, s, 0, 150, "-9.1");
  EXPECT_EQ(fonts.glyph_renders(), first + 2);  // only '-' and '9' are new in that font
}

TEST(FontLibrary, UnreadableOrForeignFilesGiveNoHandle) {
  namespace fs = std::filesystem;
  const std::string scratch = testing::make_scratch_directory("dialwise_fonts");
  ASSERT_FALSE(scratch.empty());
  const fs::path dir = scratch;
  // The stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before its path is handed to the library.
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  std::ifstream real(kMono, std::ios::binary);
  // The first 2000 bytes of a real font begin like a valid file but break off early, a different
  // failure from garbage or an empty file.
  std::string head(2000, '\0');
  real.read(head.data(), static_cast<std::streamsize>(head.size()));
  const std::string paths[] = {
      (dir / "absent.ttf").string(), dir.string(),
      write("empty.ttf", ""),        write("garbage.ttf", std::string(5000, '\x5A')),
      write("truncated.ttf", head),  "",
  };
  FontLibrary fonts;
  for (const auto& path : paths) EXPECT_EQ(fonts.load(path, 20), 0) << path;
  // A good file with size 0 is refused as well, so the size is checked and not just the file.
  EXPECT_EQ(fonts.load(kMono, 0), 0);
  fs::remove_all(dir);
}

TEST(FontLibrary, HandlesMeasureTheirSizeUntilReleased) {
  FontLibrary fonts;
  const int32_t a = fonts.load(kMono, 37);
  const int32_t b = fonts.load(kMono, 12);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(fonts.height(a), 37);
  EXPECT_EQ(fonts.height(b), 12);
  EXPECT_EQ(fonts.text_width(a, ""), 0);
  fonts.release(a);
  EXPECT_FALSE(fonts.valid(a));
  EXPECT_TRUE(fonts.valid(b));
  Surface s = painted(50, 50);
  // Drawing with a released handle must leave the surface alone, and so must an empty text with a
  // valid one, whose box has no width. All 2500 pixels therefore keep kPaint.
  fonts.draw(a, s, 0, 0, "8");
  fonts.draw(b, s, 0, 0, "");
  EXPECT_EQ(count(s, kPaint), 50 * 50);
}

}  // namespace
}  // namespace dialwise
