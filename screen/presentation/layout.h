// The graphic layout: the surface at the window's size, the four fonts and the
// eight text positions, chosen by the window's size and shape.
#pragma once

namespace dialwise {

// Rebuilds the graphic screen at the last reported client size, loads the fonts,
// computes FNT and redraws the reading. Does nothing in table mode.
void RESIZE();

}  // namespace dialwise
