// The program's icon: 32-bit images at 256, 128, 64, 48, 32 and 16 pixels, made at
// build time from assets/make_icon.py. Laid out as the _NET_WM_ICON property wants
// it: for each image its width, its height and then its ARGB pixels row by row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dialwise {

extern const uint32_t kProgramIcon[];
extern const size_t kProgramIconWords;

}  // namespace dialwise
