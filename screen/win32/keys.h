// Keys typed into the window as the program reads them, the same texts as on X11: a
// key with a character is its byte (Esc "\x1b", Enter "\r", Delete "\x7f"); a key
// without one is 0 and the PC keyboard's scan code ("\0H" for up, "\0;" for F1);
// Shift, Ctrl, Alt and keys of no meaning give nothing. Ctrl+Break ends the program
// instead of being a key.
//
// Known limits: characters beyond Latin-1 give no key (X11 gives none for them either).
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

// The key for a character from WM_CHAR or WM_SYSCHAR (a UTF-16 unit); empty when it
// has no byte.
std::string key_for_character(uint32_t utf16);

// The key for a virtual-key code from WM_KEYDOWN or WM_SYSKEYDOWN, for the keys that
// bring no character; empty for every other key (its character comes by WM_CHAR).
std::string key_for_virtual_key(uint32_t virtual_key);

// Ctrl+Break: Windows gives the Break key its own code, VK_CANCEL.
bool is_ctrl_break(uint32_t virtual_key);

}  // namespace dialwise
