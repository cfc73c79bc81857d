// A process for tests: a command line, an executable path, files and environment
// that the test sets.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/process.h"

namespace dialwise::testing {

class FakeProcess final : public platform::Process {
 public:
  std::string command_line() override { return command; }
  std::string executable_path() override { return exe; }
  std::string start_directory() override { return start_dir; }
  int change_directory(const std::string& path) override {
    changed_to = path;
    return change_error;
  }
  bool is_regular_file(const std::string& path) override { return files.count(path) != 0; }
  std::optional<std::string> environment(const std::string& name) override {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  }

  std::string command = "/opt/meters/dialwise";
  std::string exe = "/opt/meters/dialwise";
  std::string start_dir = "/home/bench";
  std::string changed_to;
  int change_error = 0;
  std::set<std::string> files;
  std::map<std::string, std::string> env;
};

class ScopedFakeProcess {
 public:
  ScopedFakeProcess() { platform::use_process(&process); }
  ~ScopedFakeProcess() { platform::use_process(nullptr); }
  FakeProcess process;
};

}  // namespace dialwise::testing
