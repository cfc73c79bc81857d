// In-memory files for tests.
#include "tests/support/fake_files.h"

#include <algorithm>

namespace dialwise::testing {

// Keeps files as strings by name, with handles that lead to the names until close() drops them;
// the bytes outlive the handle. A call is recorded before its outcome is decided, so failed
// attempts show up too. Handles count from 1, which leaves 0 for a failed create.
int FakeFiles::create(const std::string& name, int& handle) {
  created.push_back(name);
  if (auto it = create_errors.find(name); it != create_errors.end()) {
    handle = 0;
    return it->second;
  }
  if (contents.count(name) != 0) {
    handle = 0;
    return platform::kNameTaken;
  }
  handle = next_handle_++;
  names_[handle] = name;
  contents[name].clear();
  return 0;
}

int FakeFiles::write(int handle, const std::string& bytes, size_t& written) {
  auto it = names_.find(handle);
  const std::string name = it == names_.end() ? "?" : it->second;
  writes.emplace_back(name, bytes);
  written = 0;
  int result = 0;
  // A scripted result is used up even when the handle is unknown, so the script stays in step with
  // the calls.
  if (!write_results.empty()) {
    result = write_results.front();
    write_results.pop_front();
  } else if (failing_files.count(name) != 0) {
    result = failing_files[name];
  }
  if (it == names_.end()) return result != 0 ? result : 75;  // unknown handle
  if (result == 0) {
    written = bytes.size();
  } else if (!failed_write_takes.empty()) {
    // A failing write can still leave bytes behind: a take of 5 on an 8-byte write stores the
    // first 5 and reports 5 written along with the error.
    written = std::min(failed_write_takes.front(), bytes.size());
    failed_write_takes.pop_front();
  }
  contents[name] += bytes.substr(0, written);
  return result;
}

std::optional<std::string> FakeFiles::read_whole(const std::string& name, size_t max_bytes) {
  const std::string* found = nullptr;
  if (auto it = readable.find(name); it != readable.end()) {
    found = &it->second;
  } else if (auto written = contents.find(name); written != contents.end()) {
    found = &written->second;
  }
  // A file over the limit gives nothing rather than a shortened text; one of exactly max_bytes is
  // returned.
  if (found == nullptr || found->size() > max_bytes) return std::nullopt;
  return *found;
}

void FakeFiles::close(int handle) {
  auto it = names_.find(handle);
  if (it == names_.end()) return;
  closed.push_back(it->second);
  names_.erase(it);
}

}  // namespace dialwise::testing
