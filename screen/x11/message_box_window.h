// The message box as a modal window on the program's X connection: centred on the
// desktop, above the window it belongs to, answered by a key, a click or its close
// button. While it waits, the other windows' events are handed back (so the main
// window is still drawn and still notices its close button), and the end check runs
// after every wake-up: closing the main window, Ctrl+Break or a signal end the
// program from the box too.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

#include "screen/toolkit/cell_font.h"
#include "screen/toolkit/message_box.h"
#include "screen/x11/x_connection.h"

namespace dialwise {

struct BoxWait {
  std::function<void(XEvent&)> other_event;  // an event of another window
  std::function<void()> on_ctrl_break;       // typed into the box
  std::function<void()> end_check;           // may throw ProgramEnd; may be empty
};

// Shows the box and returns its answer; the box window is gone when this returns or
// throws.
BoxChoice run_message_box(XConnection& x, const std::string& title, const std::string& message,
                          BoxKind kind, CellFont& font, Window owner, const BoxWait& wait);

}  // namespace dialwise
