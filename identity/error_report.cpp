// The default error report and the identification trap.
#include "identity/error_report.h"

#include <cstdio>
#include <deque>

#include "base/app_state.h"
#include "base/program_state.h"
#include "identity/identity.h"
#include "platform/services.h"

namespace dialwise {
namespace {

struct Question {
  std::string title;
  std::string message;
};

ErrorBox* g_box = nullptr;
bool g_trap_armed = false;
// The yes/no boxes raised and not yet answered, the one up first: one box at a time.
std::deque<Question> g_questions;
std::optional<int64_t> g_last_box_ms;
// A fresh start has the trap disarmed and no box up (the installed box belongs to
// whoever made it).
const StateReset g_reset([] {
  g_trap_armed = false;
  g_questions.clear();
  g_last_box_ms.reset();
});

// A box that ends the program while it opens (the window closed meanwhile) leaves no
// question behind.
void open_first_question() {
  try {
    g_box->open_question(g_questions.front().title, g_questions.front().message);
  } catch (...) {
    g_questions.clear();
    throw;
  }
}

void note_box_moment() {
  if (platform::Clock* clock = platform::installed_services().clock)
    g_last_box_ms = clock->monotonic_ms();
}

}  // namespace

void use_error_box(ErrorBox* box) {
  g_box = box;
  g_questions.clear();
}

void arm_error_trap() { g_trap_armed = true; }
void disarm_error_trap() { g_trap_armed = false; }
bool error_trap_armed() { return g_trap_armed; }

std::string error_box_title(int number) {
  return "Unhandled Error #" + std::to_string(number) + " - " + APPNAME();
}

std::string error_box_message(int number, const std::string& step, const std::string& reason) {
  std::string text = step + "\n" + error_text(number);
  if (!reason.empty()) text += " (" + reason + ")";
  return text + "\nContinue?";
}

void show_error_message(const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s\n%s\n", title.c_str(), message.c_str());
  if (g_box != nullptr) g_box->show_message(title, message);
}

void raise_error(int number, const std::string& step) { raise_error(number, step, {}); }

void raise_error(int number, const std::string& step, const std::string& reason) {
  if (g_trap_armed) {
    APP.ERRCODE = static_cast<int16_t>(number);
    return;
  }
  const std::string title = error_box_title(number);
  const std::string message = error_box_message(number, step, reason);
  std::fprintf(stderr, "%s\n%s\n", title.c_str(), message.c_str());
  if (g_box == nullptr) return;
  g_questions.push_back({title, message});
  if (g_questions.size() > 1) return;  // waits behind the box that is up
  note_box_moment();
  open_first_question();
  follow_error_boxes();
}

bool follow_error_boxes() {
  while (!g_questions.empty() && g_box != nullptr) {
    const std::optional<bool> answer = g_box->take_answer();
    if (!answer) return true;
    note_box_moment();
    g_questions.pop_front();
    if (!*answer) {
      g_questions.clear();
      throw ProgramEnd{};
    }
    if (!g_questions.empty()) open_first_question();
  }
  return false;
}

bool error_box_up() { return !g_questions.empty(); }

std::optional<int64_t> last_error_box_ms() { return g_last_box_ms; }

}  // namespace dialwise
