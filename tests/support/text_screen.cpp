// Text-cell patterns of the start screen.
#include "tests/support/text_screen.h"

namespace dialwise::testing {

// Turns a captured start screen and an expected text into strings of '#' and ' ' that tests can
// compare, one character per cell, with pixels outside the capture counted as no match.
std::string cell_pattern(const Capture& shot, int row, Rgb colour) {
  std::string cells;
  for (int column = 1; column <= kStartColumns; ++column) {
    bool found = false;
    for (int y = (row - 1) * kStartCellHeight; y < row * kStartCellHeight && !found; ++y) {
      for (int x = (column - 1) * kStartCellWidth; x < column * kStartCellWidth && !found; ++x) {
        found = x < shot.width && y < shot.height && shot.at(x, y) == colour;
      }
    }
    cells.push_back(found ? '#' : ' ');
  }
  return cells;
}

std::string text_pattern(int column, const std::string& text) {
  std::string cells(kStartColumns, ' ');
  // Text past the last column is cut off: "abc" at column 56 marks cells 56 and 57.
  for (size_t i = 0; i < text.size() && column - 1 + i < cells.size(); ++i) {
    if (text[i] != ' ') cells[column - 1 + i] = '#';
  }
  return cells;
}

bool whole_screen_in(const Capture& shot, Rgb colour) {
  // The size is compared first, so both corner pixels lie inside the capture.
  return shot.width == kStartColumns * kStartCellWidth &&
         shot.height == kStartRows * kStartCellHeight && shot.at(2, 2) == colour &&
         shot.at(shot.width - 3, shot.height - 3) == colour;
}

}  // namespace dialwise::testing
