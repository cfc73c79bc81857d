// The trend's trace as pixel columns: which rows each column of the plot covers, from
// the slots of a trend history, the time window shown and the value range of the run.
// Pure: the drawing fills each span as a one-pixel-wide rectangle.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "readings/trend_history.h"

namespace dialwise {

struct ValueRange {
  double low = 0;
  double high = 0;
};

// The run's minimum and maximum, widened when they are equal so a steady reading
// draws a line across the middle.
ValueRange plot_range(double minimum, double maximum);

// One column of the trace: rows top..bottom (inclusive, 0 at the plot's top).
struct PlotSpan {
  int x = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const PlotSpan&) const = default;
};

// The slots from from_ms to to_ms spread over width columns and height rows. Each
// column covers its slots' lowest to highest value; between slots the newest value
// holds level and the line steps at the next slot's column, so the trace is one
// unbroken line of steps; an overload breaks it (a gap).
std::vector<PlotSpan> trace_spans(const std::deque<TrendSlot>& slots, int64_t slot_ms,
                                  int64_t from_ms, int64_t to_ms, int width, int height,
                                  ValueRange range);

}  // namespace dialwise
