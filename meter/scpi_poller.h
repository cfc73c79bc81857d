// Asking a polled SCPI meter for its readings while the program runs: the model's
// set-up commands once, then its function (at the start, every few seconds, and after
// a reading that does not fit the range the meter gave), and between those one
// reading at a time, as fast as the meter answers but no faster than the rate allows.
// Only one query is outstanding at a time; one left unanswered for the model's
// time-out counts as missed and the dialogue goes on with the next step. Stepped by
// the caller with the clock; it sends through a function it is given and never waits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/reading.h"
#include "meter/scpi_dialogue.h"
#include "meter/scpi_models.h"
#include "meter/scpi_reading.h"

namespace dialwise {

// Readings a second when --rate does not say.
inline constexpr double kDefaultScpiRate = 20;
// How often the function is asked again while readings fit it.
inline constexpr int64_t kFunctionCheckMs = 3000;

class ScpiPoller {
 public:
  // max_rate: readings a second at most (above 0).
  ScpiPoller(const scpi::ScpiModel& model, int64_t now_ms, double max_rate);

  // A line the meter sent (without its line end). The reading when the line answers
  // the reading query with a number or an overload; nothing for any other line.
  // Arrival and sequence number are the caller's to stamp.
  std::optional<Reading> take_line(std::string_view line, int64_t now_ms);

  // Sends what is due now (a time-out that has run out counts first). `send` takes the
  // bytes of a command with its terminator.
  void step(int64_t now_ms, const std::function<void(const std::string&)>& send);

  // When step() next has something to do without a line coming.
  int64_t next_due_ms() const;

  // Queries left unanswered in a row since the last reply.
  int missed_in_a_row() const { return missed_in_a_row_; }

  const scpi::ScpiModel& model() const { return *model_; }
  // What the meter said its function is (kUnknown before it said).
  const scpi::FunctionReply& function() const { return context_.function; }

 private:
  enum class Awaits { kNothing, kFunction, kRange, kTemperatureUnit, kReading };
  struct Pending {
    scpi::Step step;
    Awaits awaits;
  };
  void plan(int64_t now_ms);
  void take_function(std::string_view line, int64_t now_ms);
  std::optional<Reading> take_reading(std::string_view line);

  const scpi::ScpiModel* model_;
  int64_t reading_interval_ms_;
  std::deque<Pending> queue_;
  Awaits awaiting_ = Awaits::kNothing;
  int64_t deadline_ms_ = 0;
  int64_t next_send_ms_;
  int64_t next_reading_ms_;
  int64_t next_function_ms_;
  bool ask_function_ = true;
  std::string last_command_;
  scpi::DisplayContext context_;
  int missed_in_a_row_ = 0;
};

}  // namespace dialwise
