// Text files for the reading logs: created new for writing (a file that exists is
// never emptied), each piece handed to the operating system at once, closed at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dialwise::platform {

// What create() answers when a file of that name exists already: not an error of the
// program, only a sign to try another name.
inline constexpr int kNameTaken = -1;

class Files {
 public:
  virtual ~Files() = default;
  // Creates a new file; one that exists is left as it is. 0 and a non-zero handle on
  // success, kNameTaken when the name exists, else the error number: 76 path not
  // found, 70 permission denied, 68 device unavailable, 53 other.
  virtual int create(const std::string& name, int& handle) = 0;
  // Writes all bytes at once; 0, or 70 permission denied, or 75 for other failures.
  // `written` tells how many of the bytes reached the file (all of them on success,
  // the part before the failure otherwise), so nothing is ever written twice.
  virtual int write(int handle, const std::string& bytes, size_t& written) = 0;
  // The system's own words for why the last failed write failed ("No space left on
  // device"); empty when it gave none.
  virtual std::string last_write_failure() { return {}; }
  virtual void close(int handle) = 0;
  // The whole content of a file that the program serves as it is (its digit font for
  // the web page), at most max_bytes; nothing when it cannot be read or is larger.
  virtual std::optional<std::string> read_whole(const std::string& name, size_t max_bytes) = 0;
};

}  // namespace dialwise::platform
