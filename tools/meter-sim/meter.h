// The simulated meter's behaviour, free of any device: commands in, timed output
// out. It answers *IDN?, accepts FORMAT 2 and then sends reading lines by itself,
// shaped by the fault options. Times are milliseconds of a monotonic clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include "tools/meter-sim/options.h"
#include "tools/meter-sim/readings.h"

namespace dialwise::meter_sim {

class Meter {
 public:
  Meter(const Options& options, LineSource& source, std::mt19937& random);

  // Junk left waiting before anyone asks (--noise-before-idn); sent at start.
  void start(int64_t now);
  // Bytes that came from the program.
  void receive(const std::string& bytes, int64_t now);
  // Sends the reading lines that are due.
  void tick(int64_t now);
  // The output that is due now, in order.
  std::string take_output(int64_t now);
  // When something is next due (output or readings); nullopt when nothing is.
  std::optional<int64_t> next_due() const;

  bool streaming() const { return streaming_; }
  // A silent device (--no-answer) starts answering like a meter from now on.
  void wake_up() { answering_ = true; }
  // Commands seen, for --verbose.
  std::deque<std::string> log;

 private:
  struct Chunk {
    int64_t due;
    std::string bytes;
  };
  void command(const std::string& text, int64_t now);
  void send(int64_t due, std::string bytes);
  // Sends one reading line, with the faults asked for.
  void send_reading(const std::string& line, int64_t now);
  bool chance(double probability);

  const Options& options_;
  LineSource& source_;
  std::mt19937& random_;
  std::string command_;  // command bytes until CR or LF
  bool answering_;       // false while the device stays silent
  bool streaming_ = false;
  int64_t next_reading_ = 0;
  int64_t lines_sent_ = 0;
  std::deque<Chunk> output_;  // due times never decrease
};

}  // namespace dialwise::meter_sim
