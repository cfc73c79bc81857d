// The message box shown as a modal window on freeglut's connection.
#pragma once

#include <string>

#include "screen/facility/cell_font.h"
#include "screen/facility/message_box.h"

namespace dialwise {

// Shows the box centred on the desktop and above the owner window (an X window id,
// 0 for none) and returns when it is answered. Other windows keep being redrawn.
BoxChoice run_message_box(const std::string& title, const std::string& message, BoxKind kind,
                          CellFont& font, unsigned long owner);

}  // namespace dialwise
