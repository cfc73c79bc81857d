// The bench's additions to the reading: limits with their alarm (colour, title, bell,
// a program of the user's), a zero and a scale of the primary display, and the
// window's full screen and always-on-top, as the command line and the keys set them.
#pragma once

#include <cstdint>
#include <string>

#include "base/reading.h"

namespace dialwise {

struct BenchOptions {
  bool quiet = false;       // --quiet: no bell
  std::string on_alarm;     // --on-alarm PROGRAM; empty: none
  bool fullscreen = false;  // --fullscreen
  bool on_top = false;      // --on-top
};

// The program's options (reset with the rest of the program's state).
BenchOptions& bench_options();

// Reads --low=, --high=, --scale=, --quiet, --on-alarm, --fullscreen and --on-top into
// the band, the scale and the options. False, after saying why on standard error,
// when a value cannot be read: a limit the user believes set must not be missing.
bool read_bench_options();

// After the run has taken a reading: judges the shown primary value against the
// limits, and at a crossing rings the bell and starts the user's program.
void follow_alarm(const Reading& reading);

// The keys: [ and ] set the low and high limit to the value on show, \ clears both,
// Z takes or clears the zero, F11 toggles full screen.
void set_low_limit_to_shown();
void set_high_limit_to_shown();
void clear_limits();
void toggle_zero_key();
void toggle_fullscreen();

}  // namespace dialwise
