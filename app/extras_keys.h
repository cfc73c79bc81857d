// The keys of the graphic window besides Esc: S statistics, T trend, R reset, H hold,
// F1 or ? the key help, + and - the trend's span, [ ] and \ the limits, Z the zero,
// F11 full screen. Letters in either case.
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

// Acts on the key read in this pass; any other key (and none) does nothing.
void handle_extras_key(const std::string& key, int64_t now_ms);

}  // namespace dialwise
