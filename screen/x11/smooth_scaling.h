// Bilinear scaling worked out in plain numbers: for each pixel of the scaled picture,
// the two source pixels it lies between along an axis and how much of the second
// it takes. Pixel centres map onto pixel centres and the edges are held (the same
// sampling as the X server's bilinear filter with padded edges), so the window
// looks the same whether the server or the program scales.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/toolkit/palette.h"
#include "screen/toolkit/picture_changes.h"

namespace dialwise {

struct AxisSamples {
  std::vector<int> first;  // source index; the second is first + 1, held at the edge
  std::vector<int> second;
  std::vector<uint16_t> weight;  // of the second, 0 to 256 (in 256ths)
};

// For a destination axis of `to` pixels sampling a source of `from` pixels.
AxisSamples axis_samples(int from, int to);

// The blend of four neighbours: across by wx, then down by wy (in 256ths).
Rgb blend_bilinear(Rgb top_left, Rgb top_right, Rgb bottom_left, Rgb bottom_right, int wx, int wy);

// One row of the scaled picture, columns from to to (exclusive): the source rows above
// and below blended down by wy, each across by the axis samples.
void blend_row(const Rgb* top, const Rgb* bottom, const AxisSamples& across, int wy, int from,
               int to, Rgb* out);

// The part of the scaled picture that a changed source rectangle reaches, with the
// one pixel that the filter borrows from each neighbour.
PixelRect scaled_reach(const PixelRect& source_rect, int source_width, int source_height,
                       int scaled_width, int scaled_height);

}  // namespace dialwise
