// Keys typed into the window as the program reads them: a key with a character is
// its byte (Esc "\x1b", Enter "\r", Delete "\x7f"); a key without one is 0 and the PC
// keyboard's scan code ("\0H" for up, "\0;" for F1); Shift, Ctrl, Alt and other keys
// of no meaning give nothing. Ctrl+Break ends the program instead of being a key.
#pragma once

#include <string>

namespace dialwise {

// The key for a keysym and the bytes XLookupString made of it.
std::string key_for(unsigned long keysym, const std::string& bytes);

// Break (which a PC keyboard gives for Ctrl+Pause), or Pause with Ctrl held.
bool is_ctrl_break(unsigned long keysym, bool control_held);

}  // namespace dialwise
