// What the program asks of its own process: the command line as one text, the
// executable's path, the start directory, directory changes, file tests and the
// environment. Behind an interface so tests can fake them.
#pragma once

#include <optional>
#include <string>

namespace dialwise::platform {

class Process {
 public:
  virtual ~Process() = default;
  // The arguments joined with single spaces, argv[0] first.
  virtual std::string command_line() = 0;
  // The running executable's full path (at most 511 bytes); empty when unknown.
  virtual std::string executable_path() = 0;
  // The directory that was current when the program was launched.
  virtual std::string start_directory() = 0;
  // 0 on success, else the error number to raise (76 when the directory is gone).
  virtual int change_directory(const std::string& path) = 0;
  // True for an existing regular file (not a directory).
  virtual bool is_regular_file(const std::string& path) = 0;
  virtual std::optional<std::string> environment(const std::string& name) = 0;
};

// The process-wide instance: the real one unless a test installed another.
Process& process();
void use_process(Process* replacement);  // nullptr restores the real one

// Ctrl+C (SIGINT), SIGTERM and SIGHUP end the program at once with exit code 0: the
// logs are written without buffering and the kernel releases the port and sockets.
// SIGPIPE and SIGXFSZ are ignored: a vanished web client or an over-long log must
// never end the program.
void install_ending_signals();

// Called once by main() with its arguments, before anything asks for them.
void record_arguments(int argc, char** argv);

}  // namespace dialwise::platform
