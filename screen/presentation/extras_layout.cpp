// The bands' arithmetic. The small text is sized to the window: a 32nd of its height
// or what lets a 56-character statistics line fit its width, whichever is smaller,
// from 8 to 40 pixels.
#include "screen/presentation/extras_layout.h"

#include <algorithm>

#include "base/rounding.h"

namespace dialwise {
namespace {

constexpr int kSmallestDigitsHeight = 22;  // the least surface height there is
constexpr double kBandShare = 0.25;
constexpr int kLabelColumns = 7;  // the trend's value labels, in label sizes

int rounded(double x) { return static_cast<int>(round_half_even(x)); }

}  // namespace

ExtrasBands extras_bands(int width, int height, bool statistics, bool trend) {
  ExtrasBands b;
  b.digits_height = height;
  b.label_size = std::clamp(std::min(rounded(height / 32.0), rounded(width / 34.0)), 8, 40);
  // The trace's columns, known even while the band is off: the history keeps one
  // point per column, so switching the band on shows the run so far.
  b.plot_left = std::min(width, kLabelColumns * b.label_size);
  b.plot_right = std::max(b.plot_left, width - b.label_size / 2);
  if (!statistics && !trend) return b;

  const int band = trend ? rounded(height * kBandShare) : 0;
  const int stats = statistics ? rounded(b.label_size * 1.5) : 0;
  if (height - band - stats < kSmallestDigitsHeight) return b;  // no room: as without extras

  b.digits_height = height - band - stats;
  if (trend) {
    b.band_top = height - band;
    b.band_height = band;
  }
  if (statistics) {
    b.stats_top = height - band - stats;
    b.stats_height = stats;
  }
  return b;
}

}  // namespace dialwise
