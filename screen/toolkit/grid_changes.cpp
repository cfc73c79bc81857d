// Changed cells and scrolled regions of the text grid.
//
// The rule that keeps it right: applying the pending scroll to what the window showed
// and then redrawing the changed cells from the grid gives the grid. A new scroll of
// the same region moves the marks inside it up with the text and marks the new bottom
// row; a scroll of another region first gives up the old scroll by marking its whole
// region; a scroll of as many rows as the region holds is just a changed region.
#include "screen/toolkit/grid_changes.h"

#include <algorithm>

namespace dialwise {

GridChanges::GridChanges(int columns, int rows)
    : columns_(columns), rows_(rows), all_(true), spans_(static_cast<size_t>(std::max(rows, 0))) {}

void GridChanges::cells(int row, int first_column, int last_column) {
  if (all_ || row < 1 || row > rows_) return;
  first_column = std::max(first_column, 1);
  last_column = std::min(last_column, columns_);
  if (first_column > last_column) return;
  Span& span = spans_[static_cast<size_t>(row - 1)];
  if (span.empty()) {
    span = {first_column, last_column};
  } else {
    span = {std::min(span.first, first_column), std::max(span.last, last_column)};
  }
}

void GridChanges::whole_rows(int first_row, int last_row) {
  for (int row = std::max(first_row, 1); row <= std::min(last_row, rows_); ++row) {
    cells(row, 1, columns_);
  }
}

void GridChanges::everything() {
  all_ = true;
  scroll_.reset();
}

void GridChanges::scrolled(int first_row, int last_row) {
  if (all_ || first_row < 1 || last_row > rows_ || first_row > last_row) return;
  if (scroll_ && (scroll_->first_row != first_row || scroll_->last_row != last_row)) {
    const Scroll old = *scroll_;
    scroll_.reset();
    whole_rows(old.first_row, old.last_row);
  }
  // The marks inside the region go up with their text; the top row's leave it.
  for (int row = first_row; row < last_row; ++row) {
    spans_[static_cast<size_t>(row - 1)] = spans_[static_cast<size_t>(row)];
  }
  spans_[static_cast<size_t>(last_row - 1)] = {};
  whole_rows(last_row, last_row);
  if (first_row == last_row) return;  // a one-row region: only its row is new
  if (!scroll_) scroll_ = Scroll{first_row, last_row, 0};
  ++scroll_->lines;
  if (scroll_->lines >= last_row - first_row + 1) {
    // Nothing that was shown stays in the region.
    scroll_.reset();
    whole_rows(first_row, last_row);
  }
}

bool GridChanges::any() const {
  if (all_ || scroll_) return true;
  return std::any_of(spans_.begin(), spans_.end(), [](const Span& s) { return !s.empty(); });
}

void GridChanges::reset() {
  all_ = false;
  scroll_.reset();
  std::fill(spans_.begin(), spans_.end(), Span{});
}

PictureChanges GridChanges::take(int cell_width, int cell_height) {
  PictureChanges changes;
  if (all_) {
    changes.everything = true;
    reset();
    return changes;
  }
  if (scroll_) {
    changes.scroll = RowScroll{(scroll_->first_row - 1) * cell_height,
                               scroll_->last_row * cell_height, scroll_->lines * cell_height};
  }
  // Neighbouring rows with the same span make one rectangle.
  for (int row = 1; row <= rows_;) {
    const Span span = spans_[static_cast<size_t>(row - 1)];
    int last = row;
    while (last < rows_ && spans_[static_cast<size_t>(last)] == span) ++last;
    if (!span.empty()) {
      changes.rects.push_back({(span.first - 1) * cell_width, (row - 1) * cell_height,
                               (span.last - span.first + 1) * cell_width,
                               (last - row + 1) * cell_height});
    }
    row = last + 1;
  }
  reset();
  return changes;
}

}  // namespace dialwise
