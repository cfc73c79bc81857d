// The graphic layout: the surface at the window's size, the four fonts and the
// eight text positions, chosen by the window's size and shape.
#pragma once

#include <cstdint>

namespace dialwise {

// Rebuilds the graphic screen at the last reported client size, loads the fonts,
// computes FNT and redraws the reading. Does nothing in table mode.
void RESIZE();

// The system's monospace font at this size: the Windows path first, then what the
// window system calls its monospace font. 0 when neither loads.
int32_t load_monospace_font(int size);

}  // namespace dialwise
