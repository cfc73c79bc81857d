// A serial port for tests: incoming bytes scripted to arrive at given times of
// platform::clock() (so a FakeClock decides when the meter "answers"), every
// written byte recorded, the line settings of every open kept, and opens, reads and
// writes that can be made to fail.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace dialwise::testing {

class FakeSerialPort final : public platform::SerialPort {
 public:
  int open(const std::string& name, const platform::LineSettings& line) override;
  // With the default line settings (the Fluke 45's), for tests that open the port
  // themselves.
  int open(const std::string& name) { return open(name, platform::LineSettings{}); }
  int read_available(std::string& into) override;
  int write_byte(unsigned char byte) override;
  bool hung_up() override { return is_open && hangup; }
  void close() override;
  std::optional<platform::Waitable> waitable() override { return is_open ? wait_on : std::nullopt; }

  // Bytes that are in the driver's queue from now on.
  void arrive(const std::string& bytes);
  // Bytes that reach the queue when platform::clock() shows this many ms after now.
  void arrive_after(int64_t delay_ms, const std::string& bytes);
  // Bytes arrived but not read yet (scheduled ones not counted).
  std::string queued() const { return arrived_; }

  // Answers: when a command and its CR LF have been written, its reply arrives, this
  // many ms later.
  std::map<std::string, std::string> replies;
  int64_t reply_delay_ms = 0;

  // Script of failures.
  int open_error = 0;                            // open returns this (0: opens)
  std::map<std::string, int> open_errors;        // for these names, open returns this instead
  std::set<std::string> silent;                  // ports on which the replies never come
  int read_error = 0;                            // every read returns this (0: reads)
  int write_error = 68;                          // returned by the writes listed below
  std::set<int> failing_writes;                  // 0-based numbers of write calls that fail
  bool unplugged = false;                        // reads find nothing (the device has gone)
  size_t read_limit = platform::kPortReadBytes;  // most bytes one read takes
  std::optional<platform::Waitable> wait_on;     // what waitable() gives while open
  bool hangup = false;                           // the open port reports that its device has gone

  // What happened.
  bool is_open = false;
  std::string open_name;            // the name of the port that is open
  std::vector<std::string> opened;  // names of every open call
  platform::LineSettings line;      // the settings of the last open call
  int close_calls = 0;
  int write_calls = 0;
  int read_calls = 0;
  std::string written;  // bytes accepted by write_byte, in order

 private:
  struct Arrival {
    int64_t at_ms;
    std::string bytes;
  };
  void take_arrivals();

  std::deque<Arrival> scheduled_;  // in order of arrival time
  std::string arrived_;
};

}  // namespace dialwise::testing
