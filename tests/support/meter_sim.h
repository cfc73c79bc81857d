// Runs the meter simulator (METER_SIM_EXE) for a test: starts it with options,
// reads the device path it prints, and always ends it (SIGTERM, then SIGKILL).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dialwise::testing {

class MeterSim {
 public:
  // Starts the simulator; device() is empty when it did not come up. Launcher words
  // go before it (to run it as another user, who then owns its terminal).
  explicit MeterSim(const std::vector<std::string>& options = {}, bool stdin_pipe = false,
                    const std::vector<std::string>& launcher = {});
  ~MeterSim();
  MeterSim(const MeterSim&) = delete;
  MeterSim& operator=(const MeterSim&) = delete;

  const std::string& device() const { return device_; }
  pid_t pid() const { return pid_; }
  // Feeds its standard input (with stdin_pipe); closes it when text is empty.
  void feed(const std::string& text);
  // Kills it at once, as a crash or a pulled adapter would.
  void kill_now();
  // Waits until it has ended by itself; false when it is still running after timeout.
  bool wait_for_exit(int timeout_ms);
  // Ends it cleanly; returns its exit status (-1 when it had to be killed).
  int stop();

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int stdin_ = -1;
  int status_ = -1;
  std::string device_;
};

}  // namespace dialwise::testing
