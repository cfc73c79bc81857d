// Descriptors as the program's handles: the descriptor plus one, so 0 stays free to
// mean "none" even when descriptor 0 is in use (stdin closed). Handles the program
// keeps in 16-bit fields (the web listener) must also fit in 16 bits.
#pragma once

#include <cstdint>

namespace dialwise::platform::posix {

inline constexpr int kLargest16BitHandle = INT16_MAX;

inline int handle_for(int fd) { return fd < 0 ? 0 : fd + 1; }
inline int descriptor_of(int handle) { return handle > 0 ? handle - 1 : -1; }

}  // namespace dialwise::platform::posix
