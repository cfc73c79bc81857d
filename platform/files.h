// Text files for the reading logs: created (or emptied) for writing, each piece
// handed to the operating system at once, closed at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dialwise::platform {

class Files {
 public:
  virtual ~Files() = default;
  // Creates or empties the file. 0 and a non-zero handle on success, else the error
  // number: 76 path not found, 70 permission denied, 68 device unavailable, 53 other.
  virtual int create(const std::string& name, int& handle) = 0;
  // Writes all bytes at once; 0, or 70 permission denied, or 75 for other failures.
  virtual int write(int handle, const std::string& bytes) = 0;
  virtual void close(int handle) = 0;
  // The whole content of a file that the program serves as it is (its digit font for
  // the web page), at most max_bytes; nothing when it cannot be read or is larger.
  virtual std::optional<std::string> read_whole(const std::string& name, size_t max_bytes) = 0;
};

}  // namespace dialwise::platform
