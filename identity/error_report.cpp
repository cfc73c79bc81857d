// The default error report and the identification trap.
#include "identity/error_report.h"

#include <cstdio>

#include "base/app_state.h"
#include "base/program_state.h"
#include "identity/identity.h"

namespace dialwise {
namespace {

ErrorBox* g_box = nullptr;
// A plain flag, not a count: when ErrorTrapScope objects nest, the end of the inner one disarms
// the trap for the outer one too.
bool g_trap_armed = false;
// A fresh start has the trap disarmed (the installed box belongs to whoever made it).
const StateReset g_reset([] { g_trap_armed = false; });

}  // namespace

void use_error_box(ErrorBox* box) { g_box = box; }

void arm_error_trap() { g_trap_armed = true; }
void disarm_error_trap() { g_trap_armed = false; }
bool error_trap_armed() { return g_trap_armed; }

std::string error_box_title(int number) {
  return "Unhandled Error #" + std::to_string(number) + " - " + APPNAME();
}

std::string error_box_message(int number, const std::string& step) {
  return step + "\n" + error_text(number) + "\nContinue?";
}

void show_error_message(const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s\n%s\n", title.c_str(), message.c_str());
  if (g_box != nullptr) g_box->show_message(title, message);
}

void raise_error(int number, const std::string& step) {
  if (g_trap_armed) {
    // The step text is dropped and nothing is printed. A later error overwrites an earlier code,
    // and a success never sets it back to zero here.
    APP.ERRCODE = static_cast<int16_t>(number);
    return;
  }
  const std::string title = error_box_title(number);
  const std::string message = error_box_message(number, step);
  // Printed before the box opens, so the text is already out while the box waits and also when the
  // answer ends the program.
  std::fprintf(stderr, "%s\n%s\n", title.c_str(), message.c_str());
  // Without a box the test stops at the null check and the call returns, so callers must be ready
  // to go on without the operation's result.
  if (g_box != nullptr && !g_box->ask_continue(title, message)) throw ProgramEnd{};
}

}  // namespace dialwise
