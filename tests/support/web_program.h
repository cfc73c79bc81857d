// The real program on a simulated meter with its web server on a local port, and what
// the end-to-end web tests ask of it: which TCP ports it listens on, one request's
// whole answer, and how many records its CSV file holds so far.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {

// The IPv4 TCP ports the process listens on: its socket descriptors matched against
// the kernel's table of listening sockets (/proc/net/tcp), sorted.
std::vector<int> listening_ports_of(pid_t pid);

// How many descriptors the process has open (-1 when it cannot be read).
int open_descriptor_count(pid_t pid);

// Connects to 127.0.0.1:port, sends the request (nothing at all when it is empty) and
// returns everything that comes back until the server closes; empty when nothing
// accepts the connection.
std::string http_exchange(int port, const std::string& request, int timeout_ms = 5000);

// The number of CR LF ended lines in a file so far (0 when it cannot be read).
int count_crlf_lines(const std::string& path);

struct WebProgramOptions {
  std::vector<std::string> sim_options;  // meter-sim's options
  bool sim_stdin = false;                // feed the meter's lines through sim().feed()
  int port = 0;                          // 0: one that is free now
  std::string port_word;                 // empty: "-port" followed by port()
  std::vector<std::string> extra_args;   // after the port word ("-nolog", ...)
};

// meter-sim and dialwise on it, the web server asked for on a port that was free.
class WebProgram {
 public:
  explicit WebProgram(const WebProgramOptions& options);

  bool started() const { return !sim_.device().empty() && run_ && run_->started(); }
  MeterSim& sim() { return sim_; }
  ProgramRun& run() { return *run_; }
  int port() const { return port_; }

  // Waits until the program's title shows a reading (anything after " | ").
  bool wait_for_reading(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits until the program itself listens on port().
  bool wait_for_listener(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The CSV file of the run (empty while there is none).
  std::string csv_path();

 private:
  int port_;
  MeterSim sim_;
  std::unique_ptr<ProgramRun> run_;
};

}  // namespace dialwise::testing
