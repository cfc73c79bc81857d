// The real files: open(2) and write(2), no stdio buffering, so every piece is in the
// file the moment the call returns. errno is turned into the program's error numbers.
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dialwise::platform {
namespace {

struct ErrnoMapping {
  int error;
  int number;
};

constexpr ErrnoMapping kCreateErrors[] = {
    {ENOENT, 76}, {ENOTDIR, 76},                              // path not found
    {EACCES, 70}, {EPERM, 70},   {EROFS, 70}, {ETXTBSY, 70},  // permission denied
    {ENXIO, 68},  {ENODEV, 68},  {EIO, 68},                   // device unavailable
};
constexpr int kCreateOther = 53;  // file not found

constexpr ErrnoMapping kWriteErrors[] = {
    {EACCES, 70}, {EPERM, 70},  // permission denied
};
constexpr int kWriteOther = 75;  // path/file access error: full disk, I/O error, ...

template <size_t N>
int error_number(const ErrnoMapping (&table)[N], int error, int other) {
  for (const auto& m : table) {
    if (m.error == error) return m.number;
  }
  return other;
}

// Handles are the descriptor plus one, so a descriptor 0 (stdin closed) is still a
// non-zero handle.
int descriptor(int handle) { return handle - 1; }

class RealFiles final : public Files {
 public:
  int create(const std::string& name, int& handle) override {
    int fd;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      handle = 0;
      return error_number(kCreateErrors, errno, kCreateOther);
    }
    handle = fd + 1;
    return 0;
  }

  int write(int handle, const std::string& bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(descriptor(handle), bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return error_number(kWriteErrors, errno, kWriteOther);
      }
      if (n == 0) return kWriteOther;  // nothing accepted: the medium takes no more
      done += static_cast<size_t>(n);
    }
    return 0;
  }

  void close(int handle) override {
    if (handle > 0) ::close(descriptor(handle));
  }
};

RealFiles g_real_files;
Files* g_files = &g_real_files;

}  // namespace

Files& files() { return *g_files; }
void use_files(Files* replacement) { g_files = replacement ? replacement : &g_real_files; }

}  // namespace dialwise::platform
