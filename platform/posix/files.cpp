// The real files: open(2) and write(2), no stdio buffering, so every piece is in the
// file the moment the call returns. A log is always a new file (O_EXCL): a name that
// exists, even a link, is never emptied. errno is turned into the program's error numbers.
#include "platform/posix/platform_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "platform/posix/error_numbers.h"
#include "platform/posix/handles.h"

namespace dialwise::platform::posix {
namespace {

class PosixFiles final : public Files {
 public:
  int create(const std::string& name, int& handle) override {
    int fd;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      handle = 0;
      return errno == EEXIST ? kNameTaken : error_number(Operation::kCreateFile, errno);
    }
    handle = handle_for(fd);
    return 0;
  }

  int write(int handle, const std::string& bytes, size_t& written) override {
    // A full disk may take the first part of the bytes and refuse the rest: the
    // caller learns how far it got.
    written = 0;
    while (written < bytes.size()) {
      const ssize_t n =
          ::write(descriptor_of(handle), bytes.data() + written, bytes.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return error_number(Operation::kWriteFile, errno);
      }
      if (n == 0) return kPathFileAccessError;  // nothing accepted: the medium takes no more
      written += static_cast<size_t>(n);
    }
    return 0;
  }

  void close(int handle) override {
    if (handle > 0) ::close(descriptor_of(handle));
  }

  std::optional<std::string> read_whole(const std::string& name, size_t max_bytes) override {
    int fd;
    do {
      fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buffer[16384];
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      content.append(buffer, static_cast<size_t>(n));
      if (content.size() > max_bytes) {
        ok = false;
        break;
      }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return content;
  }
};

}  // namespace

Files& posix_files() {
  static PosixFiles files;
  return files;
}

}  // namespace dialwise::platform::posix
