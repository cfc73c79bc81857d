// Character cells: letters from the real monospace font, lines and blocks drawn so
// that neighbouring cells join.
#include "screen/toolkit/cell_font.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace dialwise {
namespace {

// Checks the masks that CellFont makes for single character bytes in cells 8 pixels wide, at each
// of these heights. Blocks are checked by counting covered pixels, and line characters by reading
// the edges of the cell as strings, because two cells join when their facing edges have the same
// pattern. Letters have no exact picture to compare with, so the tests set bounds on their pixel
// count instead. The last test opens no font and shows which characters do not depend on one.
constexpr int kHeights[] = {16, 14, 8};

int covered(const CellMask& mask) {
  int count = 0;
  // Each entry is 0 or 1, so the sum is the number of covered pixels.
  for (uint8_t on : mask.covered) count += on;
  return count;
}

// The covered positions along one edge of a cell, as a string of '#' and '.'.
std::string edge(const CellMask& mask, char side) {
  std::string pattern;
  const bool across = side == 't' || side == 'b';
  const int length = across ? mask.width : mask.height;
  for (int i = 0; i < length; ++i) {
    // Left is column 0, and a side that is not 't', 'b' or 'l' is taken as the right edge.
    const int x = across ? i : (side == 'l' ? 0 : mask.width - 1);
    const int y = across ? (side == 't' ? 0 : mask.height - 1) : i;
    pattern += mask.at(x, y) ? '#' : '.';
  }
  return pattern;
}

TEST(CellFont, BlocksAndShadesCoverTheirShareOfTheCell) {
  CellFont font(testing::kMonospaceFontFile);
  for (int h : kHeights) {
    SCOPED_TRACE(h);
    const int all = 8 * h;
    EXPECT_EQ(covered(font.mask(219, 8, h)), all);
    EXPECT_EQ(covered(font.mask(176, 8, h)), all / 4);
    EXPECT_EQ(covered(font.mask(177, 8, h)), all / 2);
    // Multiplying first loses nothing here: 8 times the height is 128, 112 or 64, which gives 96,
    // 84 and 48.
    EXPECT_EQ(covered(font.mask(178, 8, h)), all * 3 / 4);
    // All four references are in use together, so a mask has to stay valid while the others are
    // made.
    const CellMask& lower = font.mask(220, 8, h);
    const CellMask& upper = font.mask(223, 8, h);
    const CellMask& left = font.mask(221, 8, h);
    const CellMask& right = font.mask(222, 8, h);
    EXPECT_EQ(covered(lower), all / 2);
    EXPECT_TRUE(lower.at(0, h - 1) && !lower.at(0, 0));
    EXPECT_TRUE(upper.at(7, 0) && !upper.at(7, h - 1));
    EXPECT_TRUE(left.at(0, 0) && !left.at(7, 0));
    EXPECT_TRUE(right.at(7, h - 1) && !right.at(0, h - 1));
    // With the lower block at exactly half, this sum fixes the upper one at half as well.
    EXPECT_EQ(covered(lower) + covered(upper), all);
    EXPECT_EQ(covered(left) + covered(right), all);
  }
}

TEST(CellFont, LinesLeaveTheCellWhereTheCharacterHasArmsSoCellsJoin) {
  CellFont font(testing::kMonospaceFontFile);
  const std::string none = "........";
  for (int h : kHeights) {
    SCOPED_TRACE(h);
    // A single line lies on row h / 2 and a double line on the rows either side of it: for height
    // 16 that is row 8, and rows 7 and 9. Down the cell the single line is column 3 and the double
    // one columns 2 and 4.
    const int my = h / 2;
    std::string single_side(h, '.'), double_side(h, '.');
    single_side[my] = '#';
    double_side[my - 1] = double_side[my + 1] = '#';
    const std::string single_across = "...#....", double_across = "..#.#...";
    struct Case {
      uint8_t byte;
      std::string top, bottom, left, right;
    };
    // The patterns are in the order top, bottom, left, right. An empty side needs a string of h
    // dots, since "none" is only as long as the cell is wide.
    const Case cases[] = {
        // clang-format off
        {196, none, none, single_side, single_side},                      // ─
        {179, single_across, single_across, std::string(h, '.'), std::string(h, '.')},  // │
        {197, single_across, single_across, single_side, single_side},    // ┼
        {205, none, none, double_side, double_side},                      // ═
        {186, double_across, double_across, std::string(h, '.'), std::string(h, '.')},  // ║
        {206, double_across, double_across, double_side, double_side},    // ╬
        {201, none, double_across, std::string(h, '.'), double_side},     // ╔
        {216, single_across, single_across, double_side, double_side},    // ╪
        {210, none, double_across, single_side, single_side},             // ╥
        // clang-format on
    };
    for (const auto& c : cases) {
      const CellMask& mask = font.mask(c.byte, 8, h);
      // The cast prints the byte as a number; a uint8_t would appear as a raw character.
      EXPECT_EQ(edge(mask, 't'), c.top) << int(c.byte);
      EXPECT_EQ(edge(mask, 'b'), c.bottom) << int(c.byte);
      EXPECT_EQ(edge(mask, 'l'), c.left) << int(c.byte);
      EXPECT_EQ(edge(mask, 'r'), c.right) << int(c.byte);
    }
    // Every line character leaves its cell only as a single or a double line.
    for (int byte = 179; byte <= 218; ++byte) {
      // The table above pins nine characters exactly; this loop holds the whole range to the same
      // three patterns, so a shifted or broken line end fails even for a character not listed
      // there.
      const CellMask& mask = font.mask(static_cast<uint8_t>(byte), 8, h);
      for (char side : {'t', 'b'}) {
        const std::string e = edge(mask, side);
        EXPECT_TRUE(e == none || e == single_across || e == double_across) << byte << side << e;
      }
      for (char side : {'l', 'r'}) {
        const std::string e = edge(mask, side);
        EXPECT_TRUE(e == std::string(h, '.') || e == single_side || e == double_side)
            << byte << side << e;
      }
    }
  }
}

TEST(CellFont, DoubleLinesMeetAtCornersWithoutGaps) {
  // At height 16 the rails are columns 2 and 4 and rows 7 and 9, so the outer corner is (2, 7),
  // the inner one (4, 9), and (3, 8) lies between them.
  CellFont font(testing::kMonospaceFontFile);
  const CellMask& corner = font.mask(201, 8, 16);  // ╔: outer rails meet at (2, 7)
  EXPECT_TRUE(corner.at(2, 7));
  EXPECT_TRUE(corner.at(4, 9));                 // the inner corner
  EXPECT_FALSE(corner.at(3, 8));                // between the rails stays open
  const CellMask& tee = font.mask(182, 8, 16);  // ╢: the single line stops at the left rail
  EXPECT_TRUE(tee.at(2, 8));
  EXPECT_FALSE(tee.at(3, 8));
}

TEST(CellFont, LettersComeFromTheMonospaceFontAndFitTheCell) {
  CellFont font(testing::kMonospaceFontFile);
  // Without the font every letter is blank and the counts below would mean nothing, so the test
  // stops here.
  ASSERT_TRUE(font.has_font()) << "the monospace font did not open";
  for (int h : kHeights) {
    SCOPED_TRACE(h);
    // 230 and 234 are the micro and ohm bytes, 0xE6 and 0xEA, that readings carry in their units.
    for (int byte : {int{'A'}, int{'g'}, int{'0'}, 230, 234}) {
      const int count = covered(font.mask(static_cast<uint8_t>(byte), 8, h));
      // The two bounds rule out an empty cell and a mostly filled one: at height 8 a letter must
      // cover 4 to 31 of the 64 pixels.
      EXPECT_GT(count, 3) << int(byte);
      EXPECT_LT(count, 8 * h / 2) << int(byte);
    }
    EXPECT_EQ(covered(font.mask(0, 8, h)), 0);
    EXPECT_EQ(covered(font.mask(' ', 8, h)), 0);
  }
  // 'g' reaches below 'a': the baseline leaves room for descenders.
  const CellMask& g = font.mask('g', 8, 16);
  const CellMask& a = font.mask('a', 8, 16);
  auto lowest = [](const CellMask& m) {
    // Stays -1 for an empty mask; otherwise the scan from the top leaves the last row with a
    // covered pixel.
    int row = -1;
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x)
        if (m.at(x, y)) row = y;
    return row;
  };
  EXPECT_GT(lowest(g), lowest(a));
}

TEST(CellFont, WithoutAFontLettersAreBlankAndDrawnCharactersStillShow) {
  // A font file that cannot be opened does not make the constructor fail; has_font() reports it,
  // and blocks and lines are still drawn in full.
  CellFont font("/nonexistent/font.ttf");
  EXPECT_FALSE(font.has_font());
  EXPECT_EQ(covered(font.mask('A', 8, 16)), 0);
  EXPECT_EQ(covered(font.mask(219, 8, 16)), 8 * 16);
  EXPECT_GT(covered(font.mask(196, 8, 16)), 0);
}

}  // namespace
}  // namespace dialwise
