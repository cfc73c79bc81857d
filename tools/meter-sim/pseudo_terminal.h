// The simulator's end of the line: a pseudo-terminal pair set raw at 9600 8N1. The
// program opens the slave device as its serial port; the simulator talks through
// the master. It keeps a slave descriptor of its own so the master never reads EIO
// while the program has the port closed.
#pragma once

#include <string>

namespace dialwise::meter_sim {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Opens the pair; empty on success, else what failed.
  std::string open();
  int master() const { return master_; }
  const std::string& device() const { return device_; }
  // Waits (at most limit_ms) until the program's end holds at least `bytes` unread
  // bytes: a write to the master reaches the other end a moment later.
  void wait_until_waiting(size_t bytes, int limit_ms);
  // Throws away what waits for the program: stale lines sent while nobody listened.
  void flush_waiting_input();
  // Closes both ends: the program's port is hung up, as if the adapter were pulled.
  void hang_up();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
};

// Makes path a symbolic link to target, replacing an older link (never a file).
// Empty on success, else what failed.
std::string make_link(const std::string& path, const std::string& target);
// Removes the link if it still points to target.
void remove_link(const std::string& path, const std::string& target);

}  // namespace dialwise::meter_sim
