// What the program asks of its own process: the command line as one text, the
// executable's path, the start directory, directory changes, file tests and the
// environment. Behind an interface so tests can fake them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/waiting.h"

namespace dialwise::platform {

class Process {
 public:
  virtual ~Process() = default;
  // The arguments joined with single spaces, argv[0] first.
  virtual std::string command_line() = 0;
  // The running executable's full path (at most 511 bytes); empty when unknown.
  virtual std::string executable_path() = 0;
  // What separates directories in a path ('/', or '\\' on Windows).
  virtual char directory_separator() = 0;
  // The directory that was current when the program was launched.
  virtual std::string start_directory() = 0;
  // 0 on success, else the error number to raise (76 when the directory is gone).
  virtual int change_directory(const std::string& path) = 0;
  // True for an existing regular file (not a directory).
  virtual bool is_regular_file(const std::string& path) = 0;
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // Whether the system's version-information facility is there to read version
  // records with (the program cannot tell its version without it).
  virtual bool version_facility_loaded() = 0;
  // The version record that the file at `path` carries, at most its first
  // `max_bytes`; nothing when the file has none or cannot be read.
  virtual std::optional<std::string> version_record(const std::string& path, size_t max_bytes) = 0;
  // True once the user asked from outside for the program to end (Ctrl+C, or the
  // system asking it to terminate or hang up). The program ends through its normal
  // end when it next looks, so the port, the listener and the logs are closed.
  virtual bool end_requested() = 0;
  // What wakes a sleeping loop when the end is requested; nothing where the request
  // cannot be waited on (a wait then ends by its time limit).
  virtual std::optional<Waitable> end_waitable() { return std::nullopt; }
};

}  // namespace dialwise::platform
