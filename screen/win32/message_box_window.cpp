// MessageBoxA with the program's texts, which are bytes of the system's code page
// (the program's name comes from GetModuleFileNameA, in the same code page).
#include "screen/win32/message_box_window.h"

namespace dialwise {
namespace {

// In front even when another program has the focus; modal to its owner, or to the
// whole program when there is none.
UINT box_style(HWND owner) { return MB_SETFOREGROUND | (owner == nullptr ? MB_TASKMODAL : 0); }

}  // namespace

bool ask_yes_no_box(HWND owner, const std::string& title, const std::string& message) {
  return MessageBoxA(owner, message.c_str(), title.c_str(),
                     MB_YESNO | MB_ICONQUESTION | box_style(owner)) == IDYES;
}

void show_ok_box(HWND owner, const std::string& title, const std::string& message) {
  MessageBoxA(owner, message.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION | box_style(owner));
}

}  // namespace dialwise
