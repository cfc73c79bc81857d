// A process for tests: a command line, an executable path, files, environment and an
// ending signal that the test sets.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/process.h"

namespace dialwise::testing {

class FakeProcess final : public platform::Process {
 public:
  std::string command_line() override { return command; }
  std::string executable_path() override { return exe; }
  char directory_separator() override { return separator; }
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
  bool version_facility_loaded() override { return version_facility; }
  std::optional<std::string> version_record(const std::string& path, size_t max_bytes) override {
    record_paths.push_back(path);
    if (!record) return std::nullopt;
    return record->substr(0, max_bytes);
  }
  bool end_requested() override { return ending || (ending_when && ending_when()); }
  std::optional<platform::Waitable> end_waitable() override { return end_wait; }

  std::optional<platform::Waitable> end_wait;  // what end_waitable gives
  char separator = '/';                        // '\\' for a process on Windows
  std::string command = "/opt/meters/dialwise";
  std::string exe = "/opt/meters/dialwise";
  std::string start_dir = "/home/bench";
  std::string changed_to;
  int change_error = 0;
  std::set<std::string> files;
  std::map<std::string, std::string> env;
  bool version_facility = true;
  std::optional<std::string> record;      // the executable's version record, if any
  std::vector<std::string> record_paths;  // every file whose record was asked for
  bool ending = false;                    // an ending signal has come
  std::function<bool()> ending_when;      // ... or comes once this is true
};

}  // namespace dialwise::testing
