// The rules of the text screen: where printed text goes, when the cursor breaks to
// a new line, and how the scroll region moves.
#include "screen/toolkit/text_grid.h"

#include <algorithm>
#include <string>

#include "identity/error_report.h"

namespace dialwise {

// Works out where printed text lands in a grid of cells. print() writes one cell at a time and
// leaves row changes to new_line(), which calls scroll_up() when the cursor stands on the scroll
// region's last row. Filling the last column only sets a pending break: the next character or line
// end carries it out, while locate(), clear() or a new region cancels it. Changes are noted along
// the way until take_changes() hands them over.
TextGrid::TextGrid(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<size_t>(columns) * rows),
      region_last_(rows),
      changes_(columns, rows) {}

int TextGrid::cell_height_for(int rows) {
  if (rows >= 50) return 8;
  if (rows >= 43) return 14;
  return 16;
}

const TextCell& TextGrid::cell(int row, int column) const {
  return cells_[static_cast<size_t>(row - 1) * columns_ + (column - 1)];
}

std::string TextGrid::row_text(int row) const {
  std::string text;
  text.reserve(columns_);
  for (int column = 1; column <= columns_; ++column)
    text += static_cast<char>(cell(row, column).ch);
  return text;
}

void TextGrid::color(int foreground) { foreground_ = foreground & 15; }

void TextGrid::color(int foreground, int background) {
  foreground_ = foreground & 15;
  background_ = background & 7;  // text backgrounds have no bright half
}

void TextGrid::clear() {
  // Rows outside the scroll region are blanked too, yet the cursor goes to the region's first row
  // and the region stays set.
  std::fill(cells_.begin(), cells_.end(),
            TextCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)});
  cursor_row_ = region_first_;
  cursor_column_ = 1;
  pending_break_ = false;
  changes_.everything();
  ++version_;
}

void TextGrid::locate(std::optional<int> row, std::optional<int> column, bool cursor_shown) {
  // A part not given keeps its value. Both are tested before anything is stored, so a refused call
  // leaves the cursor and the pending break as they were.
  const int new_row = row.value_or(cursor_row_);
  const int new_column = column.value_or(cursor_column_);
  if (new_row < 1 || new_row > rows_ || new_column < 1 || new_column > columns_) {
    raise_error(kIllegalFunctionCall, "placing the cursor");
    return;
  }
  // A shown cursor is drawn in its cell: where it moves, the picture changes.
  if (cursor_shown_ || cursor_shown) changes_.everything();
  cursor_row_ = new_row;
  cursor_column_ = new_column;
  cursor_shown_ = cursor_shown;
  pending_break_ = false;
  ++version_;
}

void TextGrid::scroll_up() {
  const size_t width = static_cast<size_t>(columns_);
  auto row_begin = [&](int row) { return cells_.begin() + static_cast<long>((row - 1) * width); };
  // Copying forward suits overlapping rows that move up. In a region of one row nothing is copied
  // and the row is only blanked.
  std::copy(row_begin(region_first_ + 1), row_begin(region_last_ + 1), row_begin(region_first_));
  std::fill(row_begin(region_last_), row_begin(region_last_ + 1),
            TextCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)});
  changes_.scrolled(region_first_, region_last_);
}

void TextGrid::new_line() {
  cursor_column_ = 1;
  pending_break_ = false;
  // Below the region the cursor moves down without scrolling; on the grid's last row it stays, so
  // further text overwrites that row.
  if (cursor_row_ == region_last_) {
    scroll_up();
  } else if (cursor_row_ < rows_) {
    ++cursor_row_;
  }
}

// With 57 columns and the cursor in column 50, 8 characters still fit (49 + 8 = 57), but 9 start
// on a new line under wrap_rule.
void TextGrid::print(const std::string& text, bool line_end, bool wrap_rule) {
  if (cursor_shown_) changes_.everything();
  if (!text.empty()) {
    if (pending_break_) new_line();
    const int length = static_cast<int>(text.size());
    // A string that does not fit in the rest of the line starts on a new one, unless
    // it starts in column 1 anyway.
    if (wrap_rule && cursor_column_ != 1 && cursor_column_ - 1 + length > columns_) new_line();
    for (size_t i = 0; i < text.size(); ++i) {
      if (pending_break_) new_line();
      cells_[static_cast<size_t>(cursor_row_ - 1) * columns_ + (cursor_column_ - 1)] =
          TextCell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(foreground_),
                   static_cast<uint8_t>(background_)};
      changes_.cells(cursor_row_, cursor_column_, cursor_column_);
      if (cursor_column_ == columns_) {
        pending_break_ = true;  // stays in the last column until more text comes
      } else {
        ++cursor_column_;
      }
    }
  }
  // This also uses up a pending break, so a text that exactly fills the row and ends the line
  // moves down one row, not two.
  if (line_end) new_line();
  ++version_;
}

void TextGrid::scroll_region(int first_row, int last_row) {
  if (first_row < 1 || last_row > rows_ || first_row > last_row) {
    raise_error(kIllegalFunctionCall, "setting the scroll region");
    return;
  }
  if (cursor_shown_) changes_.everything();
  region_first_ = first_row;
  region_last_ = last_row;
  cursor_row_ = first_row;
  cursor_column_ = 1;
  pending_break_ = false;
  ++version_;
}

// Like any new region, this moves the cursor, here to row 1, column 1.
void TextGrid::scroll_region_reset() { scroll_region(1, rows_); }

PictureChanges TextGrid::take_changes(int cell_width) {
  return changes_.take(cell_width, cell_height());
}

int TextGrid::current_row() const {
  // The row the next text will go to: from row 5 it is 6, but on the region's last row the scroll
  // keeps it there.
  if (pending_break_) return std::min(cursor_row_ + 1, region_last_);
  return cursor_row_;
}

}  // namespace dialwise
