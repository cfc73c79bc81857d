// Rounding to an integer the way the program does everywhere: to the nearest integer,
// halves to the even neighbour (2.5 gives 2, 3.5 gives 4), whatever the FPU's mode.
#pragma once

#include <cmath>

namespace dialwise {

inline double round_half_even(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace dialwise
