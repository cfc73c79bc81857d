// Files for tests: kept in memory, with create and write failures a test can inject
// (a write may fail after taking part of its bytes, as on a disk that fills up). A
// name that exists is not created again, as with the real files.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace dialwise::testing {

class FakeFiles final : public platform::Files {
 public:
  int create(const std::string& name, int& handle) override;
  int write(int handle, const std::string& bytes, size_t& written) override;
  void close(int handle) override;
  std::optional<std::string> read_whole(const std::string& name, size_t max_bytes) override;
  std::string last_write_failure() override { return failure_words; }

  // The bytes of each file by name, as written so far.
  std::map<std::string, std::string> contents;
  // Files that are there to be read, by name (read_whole also finds the written ones).
  std::map<std::string, std::string> readable;
  // Names in the order they were created (or tried).
  std::vector<std::string> created;
  // Every write call: the file's name and the bytes handed over.
  std::vector<std::pair<std::string, std::string>> writes;
  std::vector<std::string> closed;
  // create() of this name fails with the error number.
  std::map<std::string, int> create_errors;
  // One result per write call, in order (0 succeeds); writes succeed once it is empty.
  std::deque<int> write_results;
  // One per failing write, in order: how many of its bytes reach the file before it
  // fails (none once it is empty).
  std::deque<size_t> failed_write_takes;
  // Every write to the file of this name fails with the error number, once
  // write_results is empty (a disk that stays full).
  std::map<std::string, int> failing_files;
  // What the system says about a failed write.
  std::string failure_words = "No space left on device";

 private:
  std::map<int, std::string> names_;  // by handle
  int next_handle_ = 1;
};

}  // namespace dialwise::testing
