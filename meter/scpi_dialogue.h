// The polled meter's dialogue as steps: what to send, whether a reply is awaited and
// for how long, and the pause before the next step; and which received lines are a
// reply and which the model's chatter (the Owon's "OK", a terminal's echo and prompt).
// Pure: the link that carries the bytes and the clock stay with the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "meter/scpi_function.h"
#include "meter/scpi_models.h"

namespace dialwise::scpi {

// Asked before the model is known, so ended by CR LF: the streaming Fluke 45 wants the
// CR, and SCPI meters take CR LF as LF.
inline constexpr std::string_view kIdentityQuery = "*IDN?\r\n";

struct Step {
  std::string bytes;       // what goes on the wire, terminator included
  bool reply = false;      // one reply line is awaited (at most one query is outstanding)
  int timeout_ms = 0;      // how long the reply may take
  int pause_after_ms = 0;  // before the next step is sent
  bool operator==(const Step&) const = default;
};

// After identification: clear the port where the model has a way (Ctrl-C), then its
// set-up commands.
std::vector<Step> opening_steps(const ScpiModel& model);

// Asks the function: the function query, and the range query where the model has
// one. At start, every few seconds, and after a reading that does not fit its range.
std::vector<Step> function_steps(const ScpiModel& model);

// Asks the temperature unit, where the model has a query for it (when the function
// is a temperature); nothing otherwise.
std::vector<Step> temperature_unit_steps(const ScpiModel& model);

// Takes one reading: the trigger (no reply) and its pause where the model has one,
// then the reading query for the function. Empty when the model's query names the
// function and the function is unknown.
std::vector<Step> reading_steps(const ScpiModel& model, Function function);

// On the way out: the command that gives the panel back, where the model has one.
std::vector<Step> closing_steps(const ScpiModel& model);

enum class LineRole {
  kReply,            // the answer to the query outstanding
  kEmpty,            // nothing but blanks and the line end
  kAcknowledgement,  // "OK" from a model that acknowledges commands
  kPrompt,           // a terminal's prompt ("=>", "3>")
  kEcho,             // the command just sent, echoed by a terminal
};

// What a received line is, given the model and the last command sent (without its
// terminator). Only kReply lines answer a query; the others are passed over.
LineRole line_role(const ScpiModel& model, std::string_view line, std::string_view last_command);

}  // namespace dialwise::scpi
