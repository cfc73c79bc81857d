// Rounding to an integer the way the program does everywhere: to the nearest integer,
// halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
#pragma once

#include <cmath>

namespace dialwise {

// Needs the default rounding mode (round to nearest), which the program never changes.
inline double round_half_even(double value) { return std::nearbyint(value); }

}  // namespace dialwise
