// --capture: every byte between the simulator and the program, both ways, with its
// time, in the capture format the program itself writes and replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "meter/capture_format.h"

namespace dialwise::meter_sim {

class CaptureWriter {
 public:
  CaptureWriter() = default;
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  // Creates (or empties) the file and writes the header; times count from start_us.
  // Empty on success, else what failed.
  std::string open(const std::string& path, int64_t start_us);
  // One read or write as one line, handed to the system at once so that a killed
  // simulator loses at most that line. After a failed write the capture stops (said
  // once on standard error).
  void record(CaptureDirection direction, const char* bytes, size_t size, int64_t now_us);
  bool active() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int64_t start_us_ = 0;
  std::string path_;
};

}  // namespace dialwise::meter_sim
