// A simulated SCPI meter's behaviour, free of any device: commands in, timed replies
// out, as the chosen model answers them, with its quirks and the fault options. The
// dial can be turned from outside. Times are milliseconds of a monotonic clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include "tools/meter-sim/scpi_sim_models.h"

namespace dialwise::meter_sim {

struct ScpiMeterSettings {
  std::string identity;            // the answer to *IDN?; "" for the model's own
  int64_t identity_delay_ms = 20;  // before the answer to *IDN?
  bool answering = true;           // false: a silent device (--no-answer)
  bool split = false;              // replies written in two or three pieces
  bool garbage = false;            // now and then a junk line before a reply
  bool noise_before_idn = false;   // junk waiting in the port before anyone asks
  bool terminal_mode = false;      // echo each command and prompt after it (8846A)
  double rate = 0;                 // readings per second at most; 0: the model's own pace
};

class ScpiMeter {
 public:
  ScpiMeter(const SimModel& model, const ScpiMeterSettings& settings, std::mt19937& random);

  // Junk left waiting before anyone asks (noise_before_idn); sent at start.
  void start(int64_t now);
  // Bytes that came from the program.
  void receive(const std::string& bytes, int64_t now);
  // The output that is due now, in order.
  std::string take_output(int64_t now);
  // When output is next due; nullopt when none waits.
  std::optional<int64_t> next_due() const;
  // The program has gone (its connection closed): what waited for it is dropped.
  void connection_closed();

  void set_answering(bool answering) { answering_ = answering; }
  bool answering() const { return answering_; }

  // The user turns the dial to its next position.
  void turn_dial();
  // A line from standard input: "FUNCTION [RANGE [VALUE]]" sets the dial ("VOLT:AC
  // 750 230.1"; a value makes every reading exactly it), "OL" overloads the input,
  // "NEXT" turns the dial, "SILENT" and "ANSWER" stop and resume answering. Returns
  // what is wrong with the line, or "".
  std::string dial_line(const std::string& line);

  // The dial's position now, as the model would answer CONF? (for --verbose).
  std::string describe() const;
  // Commands received and errors queued, for --verbose.
  std::deque<std::string> log;

 private:
  struct Chunk {
    int64_t due;
    std::string bytes;
    int reply;  // the reply it belongs to
  };
  void command(const std::string& text, int64_t now);
  void answer(const std::string& word, int64_t now);
  // Queues bytes as one reply, in pieces with --split.
  void queue(std::string bytes, int64_t due);
  // A reply line, with the junk of --garbage before it and a terminal's prompt after.
  void reply(const std::string& text, int64_t due);
  void say_ok(int64_t now);
  void error(const std::string& text);
  // Drops the reply still wholly waiting, as a meter does when a new command
  // interrupts its query; true when there was one.
  bool interrupt_pending(int64_t now);
  int64_t measuring_ms() const;
  std::string reading_text();
  std::string function_word() const;
  std::string conf_reply() const;
  std::string range_text() const;

  const SimModel& model_;
  ScpiMeterSettings settings_;
  std::mt19937& random_;
  bool answering_;
  bool remote_ = false;
  std::string command_;
  std::deque<Chunk> output_;  // due times never decrease
  int replies_ = 0;           // replies queued so far, numbered from 1
  int last_begun_reply_ = 0;  // the last reply of which a byte has gone out
  std::deque<std::string> errors_;
  size_t dial_index_ = 0;
  DialPosition position_;
  bool forced_overload_ = false;
  std::optional<double> exact_value_;
  // The triggered model's measurement (INIT): its text and when it is ready.
  std::optional<std::string> measurement_;
  int64_t measurement_ready_ = 0;
};

}  // namespace dialwise::meter_sim
