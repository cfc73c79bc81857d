// Drawing the graphic window's extras on the surface, after the reading and before
// the frame is presented: the statistics line, the trend band, the HOLD marker, the
// key help and the dimmed green of a stale reading. Nothing is drawn, and no call
// made, for an extra that is off.
#pragma once

#include <cstdint>
#include <string>

#include "screen/presentation/extras_view.h"

namespace dialwise {

// The reading the window shows: the current one or the one held.
const Reading& shown_reading();

// What follows the reading in the window title: " (no data)" when stale, " (hold)".
std::string extras_title_suffix(int64_t now_ms);

// Whether the trend band on the surface is the one this frame would draw: the frame
// then clears and draws only what is above the band.
bool trend_band_kept(int64_t now_ms);

// Draws every extra that is on (the trend band only when it is not kept), and dims or
// restores the green.
void draw_extras(int64_t now_ms, bool band_kept);

// The extras' small font for this layout, loaded when one of them needs it.
void load_label_font_if_needed(bool needed_now);

}  // namespace dialwise
