// Writing the capture file line by line with write(2).
#include "tools/meter-sim/capture_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dialwise::meter_sim {
namespace {

// Formats each piece of traffic as one line and writes it out completely, resuming after short
// writes and interrupting signals. The state shared by the methods is fd_, where -1 means no
// capture: record() does nothing until open() has succeeded. A failed write closes the file and
// sets fd_ back to -1, so later records return at once and the destructor does not close it again.
bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

CaptureWriter::~CaptureWriter() {
  if (fd_ >= 0) close(fd_);
}

std::string CaptureWriter::open(const std::string& path, int64_t start_us) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) return "cannot write " + path + ": " + std::strerror(errno);
  path_ = path;
  start_us_ = start_us;
  if (!write_all(fd_, capture_header_line())) {
    // The message is built before close(), which may overwrite errno.
    std::string error = "cannot write " + path + ": " + std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return error;
  }
  return {};
}

void CaptureWriter::record(CaptureDirection direction, const char* bytes, size_t size,
                           int64_t now_us) {
  if (fd_ < 0 || size == 0) return;
  // Times are relative: a start at 5000000 and a call at 5250000 give 250000 microseconds.
  const CaptureEvent event{now_us - start_us_, direction, std::string(bytes, size)};
  if (write_all(fd_, format_capture_event(event))) return;
  std::fprintf(stderr, "meter-sim: capture to %s stopped: %s\n", path_.c_str(),
               std::strerror(errno));
  close(fd_);
  fd_ = -1;
}

}  // namespace dialwise::meter_sim
