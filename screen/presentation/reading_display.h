// Showing the current reading: the window title, the big-digit drawing in graphic
// mode or a table row in table mode, then the log records.
#pragma once

#include <cstdint>

namespace dialwise {

// flag -1: a new reading from the main loop; 0: a redraw after a layout rebuild.
// Log records are written only when flag and APP.LOGGING are both true.
void SCREENUPDATE(int16_t flag);

// Sets the window title anew from the shown reading and the marks after it, without
// drawing (a mark changed between readings).
void refresh_title();

}  // namespace dialwise
