// Reading the program's 57 by 12 start screen from a capture of its window: which
// cells of a row show text in a colour, as a pattern of '#' and ' ' that a line of
// text printed at a column can be compared with.
#pragma once

#include <string>

#include "screen/toolkit/palette.h"
#include "tests/support/picture_file.h"

namespace dialwise::testing {

inline constexpr int kStartColumns = 57;
inline constexpr int kStartRows = 12;
inline constexpr int kStartCellWidth = 8;
inline constexpr int kStartCellHeight = 16;

// One character per cell of the row (1-based): '#' when a pixel of the cell has the
// colour, ' ' when none has.
std::string cell_pattern(const Capture& shot, int row, Rgb colour);

// The pattern of a text printed at the column on an empty row: '#' for every
// character that is not a space.
std::string text_pattern(int column, const std::string& text);

// Whether the capture is the start screen's size with the colour in its corners.
bool whole_screen_in(const Capture& shot, Rgb colour);

}  // namespace dialwise::testing
