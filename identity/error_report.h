// The program's one error path. A failing operation reports its error number and the
// step that failed. While the identification trap is armed the code is only stored in
// APP.ERRCODE; otherwise the default error report, titled with the program's name,
// asks the user whether to continue.
#pragma once

#include <string>

#include "base/errors.h"

namespace dialwise {

// The default error report's window: a modal box, drawn by the window backend.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  // The yes/no box; returns true when the user answers Yes (continue).
  virtual bool ask_continue(const std::string& title, const std::string& message) = 0;
  // A box with one OK button, for the error at start.
  virtual void show_message(const std::string& title, const std::string& message) = 0;
};

// Installs the box the default error report uses (nullptr: standard error only, and
// the program continues as if Yes had been answered).
void use_error_box(ErrorBox* box);

// Reports a failed operation. Returns when the operation is to be skipped: inside the
// trap (APP.ERRCODE then holds the number) or when the user answers Yes. Throws
// ProgramEnd when the user answers No.
void raise_error(int number, const std::string& step);

// Shows a box with one OK button (and the same text on standard error): the error
// at start, after which the program ends.
void show_error_message(const std::string& title, const std::string& message);

// The identification trap, armed only while the meter is being identified.
void arm_error_trap();
void disarm_error_trap();
bool error_trap_armed();

// The trap armed for a scope: disarmed however the scope is left (the screen may end
// the program while the meter is being waited for).
class ErrorTrapScope {
 public:
  ErrorTrapScope() { arm_error_trap(); }
  ~ErrorTrapScope() { disarm_error_trap(); }
  ErrorTrapScope(const ErrorTrapScope&) = delete;
  ErrorTrapScope& operator=(const ErrorTrapScope&) = delete;
};

// The box title and text for an error ("Unhandled Error #70 - meter45").
std::string error_box_title(int number);
std::string error_box_message(int number, const std::string& step);

}  // namespace dialwise
