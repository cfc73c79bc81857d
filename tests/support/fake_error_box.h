// An error box for tests: answers from a script and remembers what it was shown. A
// test can also act while the box is up (free the disk before answering).
#pragma once

#include <deque>
#include <functional>
#include <optional>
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
  // With stays_up, a yes/no box stays up until the test answers it with answer().
  void open_question(const std::string& title, const std::string& message) override {
    if (!stays_up) {
      ErrorBox::open_question(title, message);
      return;
    }
    titles.push_back(title);
    messages.push_back(message);
    up = true;
  }
  std::optional<bool> take_answer() override {
    if (!stays_up) return ErrorBox::take_answer();
    const std::optional<bool> given = given_;
    given_.reset();
    if (given) up = false;
    return given;
  }
  void answer(bool yes) { given_ = yes; }

  std::deque<bool> answers;            // true = Yes; Yes when the script has run out
  std::function<void()> while_asking;  // runs each time a yes/no box is up
  std::vector<std::string> titles;
  std::vector<std::string> messages;
  bool stays_up = false;
  bool up = false;  // a yes/no box is up (with stays_up)

 private:
  std::optional<bool> given_;
};

// Installs a FakeErrorBox for the life of a scope.
class ScopedFakeErrorBox {
 public:
  ScopedFakeErrorBox() { use_error_box(&box); }
  ~ScopedFakeErrorBox() { use_error_box(nullptr); }
  FakeErrorBox box;
};

}  // namespace dialwise::testing
