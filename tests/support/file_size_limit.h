// A file-size limit for the life of a scope: a write beyond it takes what fits and
// then fails (EFBIG), as on a disk that fills up in the middle of a write. SIGXFSZ is
// ignored meanwhile, as the program ignores it. raise_to() is the disk freed again.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace dialwise::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &saved_action_);
    raise_to(bytes);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &saved_action_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  void raise_to(rlim_t bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }

 private:
  rlimit saved_{};
  struct sigaction saved_action_ {};
};

}  // namespace dialwise::testing
