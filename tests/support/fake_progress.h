// Where CONNECT prints its progress, for tests: the calls as lines of text ("print
// 'COM3'", "print '' eol", "pause 0.100000") and the text printed, with "\n" for each
// line end, and the errors of failed opens. Pauses pass on the installed clock.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "meter/serial_line.h"
#include "platform/services.h"

namespace dialwise::testing {

class FakeProgress final : public SER::ConnectProgress {
 public:
  void print(const std::string& text, bool line_end) override {
    calls.push_back("print '" + text + "'" + (line_end ? " eol" : ""));
    printed += text;
    if (line_end) printed += "\n";
  }
  void pause(double seconds) override {
    calls.push_back("pause " + std::to_string(seconds));
    platform::clock().sleep_ms(std::llround(seconds * 1000));
  }

  void open_failed(int error_number) override { open_failures.push_back(error_number); }

  std::vector<std::string> calls;
  std::string printed;
  std::vector<int> open_failures;  // the error numbers of failed opens
};

}  // namespace dialwise::testing
