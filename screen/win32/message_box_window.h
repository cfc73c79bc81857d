// Windows' own message boxes (MessageBoxA) for the default error report (Yes and No,
// with a question mark) and for the error at start and the answers of a program
// without a console (one OK, with an exclamation mark). Modal to the window that owns
// them, or to none before the program has a window.
#pragma once

#include <windows.h>

#include <string>

#include "identity/error_report.h"

namespace dialwise {

// True when the user answers Yes.
bool ask_yes_no_box(HWND owner, const std::string& title, const std::string& message);
void show_ok_box(HWND owner, const std::string& title, const std::string& message);

// The boxes of a program that has no window yet (its answers to --help, say).
class WindowlessMessageBoxes final : public ErrorBox {
 public:
  bool ask_continue(const std::string& title, const std::string& message) override {
    return ask_yes_no_box(nullptr, title, message);
  }
  void show_message(const std::string& title, const std::string& message) override {
    show_ok_box(nullptr, title, message);
  }
};

}  // namespace dialwise
