// A program a test starts beside the one it tests (a peer such as Prometheus or
// mosquitto, or a probe script): its standard input from /dev/null, its standard
// output and error into one file. Ended at the end of its scope: TERM (after CONT, in
// case the test stopped it), then KILL when it has not ended within 5 s.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dialwise::testing {

class ChildProcess {
 public:
  // Starts argv[0] (looked up in PATH). The output file is emptied first unless
  // `append` is set.
  ChildProcess(std::vector<std::string> argv, const std::string& output, bool append = false);
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether it has ended (collecting it when it has).
  bool finished();
  // Its exit code once it has ended by itself; -1 while it runs or after a signal.
  int exit_code();
  void signal(int number);
  // Ends it (see above); nothing when it has ended already.
  void stop();

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
};

}  // namespace dialwise::testing
