// The text screen as data and rules: a grid of code page 437 cells with colours, the
// cursor, the pending break at the last column and the scroll region, and what changed
// since the window last showed it. No display here; the window only shows what this holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/toolkit/grid_changes.h"

namespace dialwise {

struct TextCell {
  uint8_t ch = ' ';
  uint8_t foreground = 7;
  uint8_t background = 0;
  bool operator==(const TextCell&) const = default;
};

class TextGrid {
 public:
  TextGrid() : TextGrid(57, 12) {}
  TextGrid(int columns, int rows);

  // Pixel height of a cell for a row count: 16 up to 42 rows, 14 for 43-49, 8 from 50.
  static int cell_height_for(int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cell_height() const { return cell_height_for(rows_); }
  const TextCell& cell(int row, int column) const;  // 1-based
  std::string row_text(int row) const;              // the characters of a row, 1-based

  // Text backgrounds only have 0-7: bit 3 is dropped, so 15 gives 7.
  void color(int foreground);
  void color(int foreground, int background);
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  void clear();
  void locate(std::optional<int> row, std::optional<int> column, bool cursor_shown);
  // wrap_rule: a plain string that would pass the last column, printed while the cursor
  // is not in column 1, starts on a new line (the table row prints without it).
  void print(const std::string& text, bool line_end, bool wrap_rule = true);
  void scroll_region(int first_row, int last_row);
  void scroll_region_reset();
  int current_row() const;

  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_shown() const { return cursor_shown_; }
  bool pending_break() const { return pending_break_; }

  // Counts changes of the grid's cells and cursor.
  uint64_t version() const { return version_; }
  // The cells changed and the regions scrolled since the window last took them (a
  // shown cursor that moves counts as everything: the program never shows it).
  const GridChanges& changes() const { return changes_; }
  PictureChanges take_changes(int cell_width);
  // Everything is to be shown again (the window showed something else meanwhile).
  void changes_everywhere() { changes_.everything(); }

 private:
  void new_line();   // column 1 of the next row, scrolling the region at its bottom
  void scroll_up();  // the region moves up one row; its last row becomes blank

  int columns_;
  int rows_;
  std::vector<TextCell> cells_;
  int foreground_ = 7;
  int background_ = 0;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_shown_ = false;
  bool pending_break_ = false;
  int region_first_ = 1;
  int region_last_;
  uint64_t version_ = 0;
  GridChanges changes_;
};

}  // namespace dialwise
