// The command line: its words (GETCOMMAND) and the options they carry (GETPARAMS).
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

// n < 0: the number of words after the first; 0..CCOUNT: that word; else empty.
std::string GETCOMMAND(int16_t n);

// Fills APP.PORT, APP.LOGGING, APP.ROWS and APP.WEBPORT; -1 when a port was named,
// else 0 after the usage text was shown and a key pressed.
int16_t GETPARAMS();

}  // namespace dialwise
