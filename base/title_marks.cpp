// The title's marks, one record for the program.
#include "base/title_marks.h"

#include "base/program_state.h"

namespace dialwise {
namespace {

TitleMarks g_marks;
const StateReset g_reset([] { g_marks = {}; });

}  // namespace

TitleMarks& title_marks() { return g_marks; }

std::string title_marks_text() {
  if (g_marks.web_failure.empty()) return {};
  return " (no web: " + g_marks.web_failure + ")";
}

}  // namespace dialwise
