// The program's one error path. A failing operation reports its error number and the
// step that failed. While the identification trap is armed the code is only stored in
// APP.ERRCODE; otherwise the default error report, titled with the program's name,
// asks the user whether to continue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/errors.h"

namespace dialwise {

// The default error report's window, drawn by the window backend.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  // The yes/no box that waits for its answer; true when the user answers Yes.
  virtual bool ask_continue(const std::string& title, const std::string& message) = 0;
  // A box with one OK button, for the error at start.
  virtual void show_message(const std::string& title, const std::string& message) = 0;
  // The yes/no box that stays up while the program goes on: the meter is still read
  // and the web still served; the answer is taken later with take_answer(). A window
  // system that can only wait for the answer asks at once.
  virtual void open_question(const std::string& title, const std::string& message) {
    answer_ = ask_continue(title, message);
  }
  // The answer to the open question once given (true: Yes), taken once; nothing while
  // the box is still up.
  virtual std::optional<bool> take_answer() {
    const std::optional<bool> answer = answer_;
    answer_.reset();
    return answer;
  }

 private:
  std::optional<bool> answer_;
};

// Installs the box the default error report uses (nullptr: standard error only, and
// the program continues as if Yes had been answered).
void use_error_box(ErrorBox* box);

// Reports a failed operation; the caller skips it. Inside the trap APP.ERRCODE then
// holds the number. Otherwise the box asks whether to continue: while it is up the
// program goes on (follow_error_boxes takes its answer); a box that is answered at
// once throws ProgramEnd here for No. Errors raised while a box is up wait their turn.
void raise_error(int number, const std::string& step);
// The same with the system's own reason after the error's text ("Path/File access
// error (No space left on device)").
void raise_error(int number, const std::string& step, const std::string& reason);

// Takes the answers that have come: No throws ProgramEnd, Yes shows the next waiting
// box. True while a box is still up.
bool follow_error_boxes();

// True while a yes/no box is up (its answer not yet taken).
bool error_box_up();

// The monotonic moment the last yes/no box was answered (or first raised, while it is
// still up); nothing before the first.
std::optional<int64_t> last_error_box_ms();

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
std::string error_box_message(int number, const std::string& step, const std::string& reason = {});

}  // namespace dialwise
