// Where the extras of the graphic window go: the trend band along the bottom (a
// quarter of the window's height), the statistics line above it (or at the bottom
// when the band is off), and the height left for the digits, which are laid out by
// the window's own rules as if that height were the whole window. Pure arithmetic.
#pragma once

namespace dialwise {

struct ExtrasBands {
  int digits_height = 0;  // the digits' layout is computed for width x this
  int label_size = 0;     // pixel size of the small monospace text (statistics, labels)
  int stats_top = 0;      // statistics line: top and height (0 when off)
  int stats_height = 0;
  int band_top = 0;  // trend band: top and height (0 when off)
  int band_height = 0;
  int plot_left = 0;  // the trace's columns within the band: [plot_left, plot_right)
  int plot_right = 0;
  bool operator==(const ExtrasBands&) const = default;
};

// With both off the digits keep the whole height. A window too low to give the
// digits 22 pixels besides the extras shows no extras.
ExtrasBands extras_bands(int width, int height, bool statistics, bool trend);

}  // namespace dialwise
