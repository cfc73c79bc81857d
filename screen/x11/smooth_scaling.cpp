// The arithmetic of bilinear scaling.
#include "screen/x11/smooth_scaling.h"

#include <algorithm>
#include <cmath>

namespace dialwise {

// Precomputes, for each destination pixel along an axis, its two source neighbours and the weight
// of the second; blend_row() then uses such a table for the columns, with the row pair and its
// weight given by the caller. scaled_reach() tells which part of the scaled picture a source
// change touches. Scaling 2 pixels to 4 gives the weights 0, 64, 192 and 0, the last pixel taking
// source pixel 1 alone.
AxisSamples axis_samples(int from, int to) {
  AxisSamples samples;
  if (from <= 0 || to <= 0) return samples;
  samples.first.resize(static_cast<size_t>(to));
  samples.second.resize(static_cast<size_t>(to));
  samples.weight.resize(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double at = (i + 0.5) * step - 0.5;  // centre onto centre
    // The outermost centres can fall outside the source, as at -0.25 when 2 pixels become 4;
    // clamping holds the edge colour there.
    const double clamped = std::clamp(at, 0.0, static_cast<double>(from - 1));
    const int first = std::min(static_cast<int>(std::floor(clamped)), from - 1);
    const int second = std::min(first + 1, from - 1);
    samples.first[static_cast<size_t>(i)] = first;
    samples.second[static_cast<size_t>(i)] = second;
    // A fraction just below 1 rounds up to 256, which would not fit in a byte.
    samples.weight[static_cast<size_t>(i)] =
        static_cast<uint16_t>(std::lround((clamped - first) * 256.0));
  }
  return samples;
}

Rgb blend_bilinear(Rgb top_left, Rgb top_right, Rgb bottom_left, Rgb bottom_right, int wx, int wy) {
  auto channel = [&](int tl, int tr, int bl, int br) {
    const int top = tl * (256 - wx) + tr * wx;  // 256ths
    const int bottom = bl * (256 - wx) + br * wx;
    // The two weightings leave 65536ths, and 32768 is half of one unit for rounding: 0 and 255 at
    // wx 128 give 128 in an even column.
    return static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
  };
  return {channel(top_left.r, top_right.r, bottom_left.r, bottom_right.r),
          channel(top_left.g, top_right.g, bottom_left.g, bottom_right.g),
          channel(top_left.b, top_right.b, bottom_left.b, bottom_right.b)};
}

void blend_row(const Rgb* top, const Rgb* bottom, const AxisSamples& across, int wy, int from,
               int to, Rgb* out) {
  for (int x = from; x < to; ++x) {
    const auto i = static_cast<size_t>(x);
    const int x0 = across.first[i], x1 = across.second[i], wx = across.weight[i];
    // The output starts at column from, so out needs room for to - from pixels only.
    out[x - from] = blend_bilinear(top[x0], top[x1], bottom[x0], bottom[x1], wx, wy);
  }
}

PixelRect scaled_reach(const PixelRect& source_rect, int source_width, int source_height,
                       int scaled_width, int scaled_height) {
  if (source_rect.empty() || source_width <= 0 || source_height <= 0) return {};
  const double sx = static_cast<double>(scaled_width) / source_width;
  const double sy = static_cast<double>(scaled_height) / source_height;
  // Rounded outwards after adding the neighbour: columns 10 to 14 doubled in size reach 18 to 31.
  const int left = static_cast<int>(std::floor((source_rect.x - 1) * sx));
  const int top = static_cast<int>(std::floor((source_rect.y - 1) * sy));
  const int right = static_cast<int>(std::ceil((source_rect.right() + 1) * sx));
  const int bottom = static_cast<int>(std::ceil((source_rect.bottom() + 1) * sy));
  return intersection({left, top, right - left, bottom - top}, {0, 0, scaled_width, scaled_height});
}

}  // namespace dialwise
