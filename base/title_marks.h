// What the window title says, after the reading, about a part of the program that
// does not work as asked: the web server that could not listen. Set by that part,
// read wherever the title is made.
#pragma once

#include <string>

namespace dialwise {

struct TitleMarks {
  std::string web_failure;  // why the web listener could not open; empty when it is fine
};

TitleMarks& title_marks();

// The marks as the title ends with them: " (no web: Address already in use)".
std::string title_marks_text();

}  // namespace dialwise
