// What the program answers without opening a window: --help, --version and
// --list-ports. The texts are built by plain functions; where they go is one small
// step (standard output here, a message box where there is no terminal).
#pragma once

#include <optional>
#include <string>

#include "identity/error_report.h"

namespace dialwise {

// Where an answer goes. show() returns false when the text could not be delivered.
class AnswerOutput {
 public:
  virtual ~AnswerOutput() = default;
  virtual bool show(const std::string& text) = 0;
};

// Standard output, flushed; a failed write is reported on standard error.
class StandardOutput final : public AnswerOutput {
 public:
  bool show(const std::string& text) override;
};

// A message box titled with the program's name, for a program that has no terminal
// to write to (a Windows program started from its icon).
class MessageBoxOutput final : public AnswerOutput {
 public:
  explicit MessageBoxOutput(ErrorBox& box) : box_(box) {}
  bool show(const std::string& text) override;

 private:
  ErrorBox& box_;
};

// The first of two places that takes the text: standard output, say, and a message
// box when standard output leads nowhere.
class FirstThatTakesIt final : public AnswerOutput {
 public:
  FirstThatTakesIt(AnswerOutput& first, AnswerOutput& second) : first_(first), second_(second) {}
  bool show(const std::string& text) override { return first_.show(text) || second_.show(text); }

 private:
  AnswerOutput& first_;
  AnswerOutput& second_;
};

// The usage screen's lines, then the long options and a few notes.
std::string help_text();

// "dialwise 25.10.22.5": the program's name and the version from its version record.
std::string version_text();

// When the command line holds --help, --version or --list-ports (the first of them
// counts): its answer shown, and the exit code, 0, or 1 when the answer could not be
// delivered. Nothing when the program is to run as usual.
std::optional<int> answer_command_line(AnswerOutput& output);

}  // namespace dialwise
