// What changed in a text grid since the window last showed it: per row the span of
// columns written, and the scroll of a region (rows that moved up, counted), so a
// new table row costs one moved band and one row of cells instead of the whole grid.
#pragma once

#include <optional>
#include <vector>

#include "screen/toolkit/picture_changes.h"

namespace dialwise {

class GridChanges {
 public:
  GridChanges() = default;
  // A new grid: everything is to be shown.
  GridChanges(int columns, int rows);

  // Cells of one row changed, columns first to last (1-based, inclusive).
  void cells(int row, int first_column, int last_column);
  void whole_rows(int first_row, int last_row);
  void everything();
  // The rows first to last moved up one row; the row that came in at the bottom is
  // marked changed here.
  void scrolled(int first_row, int last_row);

  bool any() const;
  bool all() const { return all_; }
  // What the window must do, in pixels for cells of this size; then nothing is left.
  PictureChanges take(int cell_width, int cell_height);

  // For tests: the columns changed in a row (1-based; first > last when none), and
  // the pending scroll as first row, last row and rows moved.
  struct Span {
    int first = 1;
    int last = 0;
    bool empty() const { return first > last; }
    bool operator==(const Span&) const = default;
  };
  Span row(int row) const { return spans_.at(static_cast<size_t>(row - 1)); }
  struct Scroll {
    int first_row = 0;
    int last_row = 0;
    int lines = 0;
    bool operator==(const Scroll&) const = default;
  };
  std::optional<Scroll> scroll() const { return scroll_; }

 private:
  void reset();

  int columns_ = 0;
  int rows_ = 0;
  bool all_ = false;
  std::vector<Span> spans_;  // one per row
  std::optional<Scroll> scroll_;
};

}  // namespace dialwise
