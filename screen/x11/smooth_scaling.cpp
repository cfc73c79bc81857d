// The arithmetic of bilinear scaling.
#include "screen/x11/smooth_scaling.h"

#include <algorithm>
#include <cmath>

namespace dialwise {

AxisSamples axis_samples(int from, int to) {
  AxisSamples samples;
  if (from <= 0 || to <= 0) return samples;
  samples.first.resize(static_cast<size_t>(to));
  samples.second.resize(static_cast<size_t>(to));
  samples.weight.resize(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double at = (i + 0.5) * step - 0.5;  // centre onto centre
    const double clamped = std::clamp(at, 0.0, static_cast<double>(from - 1));
    const int first = std::min(static_cast<int>(std::floor(clamped)), from - 1);
    const int second = std::min(first + 1, from - 1);
    samples.first[static_cast<size_t>(i)] = first;
    samples.second[static_cast<size_t>(i)] = second;
    samples.weight[static_cast<size_t>(i)] =
        static_cast<uint8_t>(std::lround((clamped - first) * 255.0));
  }
  return samples;
}

Rgb blend_bilinear(Rgb top_left, Rgb top_right, Rgb bottom_left, Rgb bottom_right, int wx, int wy) {
  auto mix = [](int a, int b, int w) { return a * (255 - w) + b * w; };  // 255ths
  auto channel = [&](uint8_t tl, uint8_t tr, uint8_t bl, uint8_t br) {
    const int top = mix(tl, tr, wx);
    const int bottom = mix(bl, br, wx);
    const int both = top * (255 - wy) + bottom * wy;  // 255 * 255ths
    return static_cast<uint8_t>((both + 255 * 255 / 2) / (255 * 255));
  };
  return {channel(top_left.r, top_right.r, bottom_left.r, bottom_right.r),
          channel(top_left.g, top_right.g, bottom_left.g, bottom_right.g),
          channel(top_left.b, top_right.b, bottom_left.b, bottom_right.b)};
}

PixelRect scaled_reach(const PixelRect& source_rect, int source_width, int source_height,
                       int scaled_width, int scaled_height) {
  if (source_rect.empty() || source_width <= 0 || source_height <= 0) return {};
  const double sx = static_cast<double>(scaled_width) / source_width;
  const double sy = static_cast<double>(scaled_height) / source_height;
  const int left = static_cast<int>(std::floor((source_rect.x - 1) * sx));
  const int top = static_cast<int>(std::floor((source_rect.y - 1) * sy));
  const int right = static_cast<int>(std::ceil((source_rect.right() + 1) * sx));
  const int bottom = static_cast<int>(std::ceil((source_rect.bottom() + 1) * sy));
  return intersection({left, top, right - left, bottom - top}, {0, 0, scaled_width, scaled_height});
}

}  // namespace dialwise
