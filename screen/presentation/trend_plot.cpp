// From time and value to pixels: a slot sits at the column of its middle, a value at
// the row of its place between the range's low (bottom row) and high (top row).
#include "screen/presentation/trend_plot.h"

#include <algorithm>
#include <cmath>

namespace dialwise {

ValueRange plot_range(double minimum, double maximum) {
  if (maximum > minimum) return {minimum, maximum};
  const double pad = minimum != 0 ? std::fabs(minimum) * 0.001 : 1e-9;
  return {minimum - pad, maximum + pad};
}

std::vector<PlotSpan> trace_spans(const std::deque<TrendSlot>& slots, int64_t slot_ms,
                                  int64_t from_ms, int64_t to_ms, int width, int height,
                                  ValueRange range) {
  std::vector<PlotSpan> spans;
  if (width < 1 || height < 1 || !(range.high > range.low)) return spans;
  const double duration = static_cast<double>(std::max<int64_t>(1, to_ms - from_ms));
  const double scale = (height - 1) / (range.high - range.low);
  auto row_of = [&](double value) {
    const double row = (range.high - value) * scale;
    return static_cast<int>(std::lround(std::clamp(row, 0.0, static_cast<double>(height - 1))));
  };

  // Adds rows top..bottom to column x (columns come in rising order).
  auto cover = [&](int x, int top, int bottom) {
    if (top > bottom) std::swap(top, bottom);
    if (!spans.empty() && spans.back().x == x) {
      spans.back().top = std::min(spans.back().top, top);
      spans.back().bottom = std::max(spans.back().bottom, bottom);
    } else {
      spans.push_back({x, top, bottom});
    }
  };

  bool joined = false;  // whether the line goes on from (previous_x, previous_row); not after a gap
  int previous_x = 0;
  int previous_row = 0;
  for (const TrendSlot& slot : slots) {
    const int64_t middle = slot.start_ms + slot_ms / 2;
    if (slot.start_ms + std::max<int64_t>(slot_ms, 1) <= from_ms || slot.start_ms > to_ms) continue;
    if (slot.overload) {
      joined = false;
      continue;
    }
    if (!slot.has_value) continue;
    const double place =
        static_cast<double>(std::clamp(middle, from_ms, to_ms) - from_ms) / duration;
    const int x = std::min(width - 1, static_cast<int>(place * width));
    const int row = row_of((slot.low + slot.high) / 2);
    if (joined && x > previous_x) {
      // The columns between two points get the straight line joining them.
      int last_row = previous_row;
      for (int column = previous_x + 1; column <= x; ++column) {
        const double share = static_cast<double>(column - previous_x) / (x - previous_x);
        const int here = static_cast<int>(std::lround(previous_row + (row - previous_row) * share));
        cover(column, last_row, here);
        last_row = here;
      }
    }
    cover(x, row_of(slot.high), row_of(slot.low));
    joined = true;
    previous_x = x;
    previous_row = row;
  }
  return spans;
}

}  // namespace dialwise
