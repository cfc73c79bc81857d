// Turning the text grid and the surface into the picture the window shows.
#include "screen/toolkit/picture.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

#include "tests/support/picture_file.h"

namespace dialwise {
namespace {

TEST(ComposeTextGrid, CellsTakeTheirColoursAndTheGridItsSize) {
  CellFont font(testing::kMonospaceFontFile);
  TextGrid grid(57, 12);
  grid.color(14, 4);
  grid.clear();
  grid.color(0, 15);  // shown black on light grey
  grid.locate(2, 3, false);
  grid.print("\xDB ", false);
  const RgbImage image = compose_text_grid(grid, font);
  ASSERT_EQ(image.width, 456);
  ASSERT_EQ(image.height, 192);
  EXPECT_EQ(image.pixel(0, 0), kPalette16[4]);  // red background
  EXPECT_EQ(image.pixel(455, 191), kPalette16[4]);
  EXPECT_EQ(image.pixel(2 * 8 + 1, 16 + 1), kPalette16[0]);  // the block, black
  EXPECT_EQ(image.pixel(3 * 8 + 1, 16 + 1), kPalette16[7]);  // the space, grey
}

TEST(ComposeTextGrid, ShownCursorIsAnUnderlineInTheCellsColour) {
  CellFont font(testing::kMonospaceFontFile);
  TextGrid grid(10, 3);
  grid.color(14, 0);
  grid.clear();
  grid.locate(2, 4, false);
  EXPECT_EQ(compose_text_grid(grid, font).pixel(3 * 8 + 2, 2 * 16 - 1), kPalette16[0]);
  grid.locate(2, 4, true);
  const RgbImage image = compose_text_grid(grid, font);
  EXPECT_EQ(image.pixel(3 * 8 + 2, 2 * 16 - 1), kPalette16[14]);
  EXPECT_EQ(image.pixel(3 * 8 + 2, 2 * 16 - 3), kPalette16[0]);
}

TEST(ComposeTextGrid, AllCharactersForAPersonToLookAt) {
  CellFont font(testing::kMonospaceFontFile);
  for (int rows : {16, 43, 50}) {
    TextGrid grid(57, rows);
    grid.color(14, 0);
    grid.clear();
    for (int byte = 0; byte < 256; ++byte) {
      grid.locate(1 + byte / 32, 1 + (byte % 32), false);
      grid.print(std::string(1, static_cast<char>(byte)), false);
    }
    // A frame of double and single lines, to see the joins.
    const std::string rows_of_frame[] = {"\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC2\xC4\xBF",
                                         "\xBA  \xBA  \xBA \xC3\xC4\xC5\xC4\xB4",
                                         "\xCC\xCD\xCD\xCE\xCD\xCD\xB9 \xC0\xC4\xC1\xC4\xD9",
                                         "\xC8\xCD\xCD\xCA\xCD\xCD\xBC \xB0\xB1\xB2\xDB\xDC\xDF"};
    for (int i = 0; i < 4; ++i) {
      grid.locate(10 + i, 36, false);
      grid.print(rows_of_frame[i], false);
    }
    const RgbImage image = compose_text_grid(grid, font);
    testing::Capture capture{image.width, image.height, image.rgb};
    EXPECT_TRUE(
        capture.write_png(testing::screenshot_path("cp437_cells_57x" + std::to_string(rows))));
    // The frame's outer top line runs without a gap from corner to corner (the
    // corners' rails sit at x 2 and 4 of their cells).
    const int cell = grid.cell_height();
    const int y = 9 * cell + cell / 2 - 1;
    for (int x = 35 * 8 + 2; x <= 41 * 8 + 4; ++x)
      EXPECT_EQ(image.pixel(x, y), kPalette16[14]) << x;
    EXPECT_EQ(image.pixel(35 * 8 + 1, y), kPalette16[0]);
    EXPECT_EQ(image.pixel(41 * 8 + 5, y), kPalette16[0]);
  }
}

TEST(ComposeSurface, PixelsGoThroughTheSurfacePalette) {
  Surface surface(3, 2);
  surface.palette[200] = {1, 2, 3};
  surface.at(0, 0) = 200;
  surface.at(2, 1) = 14;
  const RgbImage image = compose_surface(surface);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.pixel(0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(image.pixel(1, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(image.pixel(2, 1), (Rgb{255, 255, 85}));
}

}  // namespace
}  // namespace dialwise
