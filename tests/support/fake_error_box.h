// An error box for tests: answers from a script and remembers what it was shown. A
// test can also act while the box is up (free the disk before answering).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "identity/error_report.h"

namespace dialwise::testing {

class FakeErrorBox final : public ErrorBox {
 public:
  bool ask_continue(const std::string& title, const std::string& message) override {
    titles.push_back(title);
    messages.push_back(message);
    if (while_asking) while_asking();
    if (answers.empty()) return true;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void show_message(const std::string& title, const std::string& message) override {
    titles.push_back(title);
    messages.push_back(message);
  }

  std::deque<bool> answers;            // true = Yes; Yes when the script has run out
  std::function<void()> while_asking;  // runs each time a yes/no box is up
  std::vector<std::string> titles;
  std::vector<std::string> messages;
};

// Installs a FakeErrorBox for the life of a scope.
class ScopedFakeErrorBox {
 public:
  ScopedFakeErrorBox() { use_error_box(&box); }
  ~ScopedFakeErrorBox() { use_error_box(nullptr); }
  FakeErrorBox box;
};

}  // namespace dialwise::testing
