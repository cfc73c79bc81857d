// The SCPI meters the simulator can be, written from the makers' manuals and drivers
// (not from the program's own model table, so that a wrong fact in one shows against
// the other): each model's identification, line end, how it names its function, how
// it takes a reading, its overload mark, its quirks and the dial positions it offers.
#pragma once

#include <span>
#include <string_view>

namespace dialwise::meter_sim {

// How the model tells its function.
enum class FunctionForm {
  kConfWithRange,  // CONF? -> "VOLT +1.000000E+01,+3.000000E-06" (Keysight, Siglent, Fluke)
  kConfWordOnly,   // :CONF? -> "VOLT:DC" (Keithley)
  kOwonFunc,       // FUNC? -> "VOLT AC"; RANGE1? -> "50 mV"; CONF? unanswered (Owon)
};

// How the model takes readings.
enum class ReadingStyle {
  kTriggered,   // READ? measures and answers; INIT then FETC? in two steps (Keysight, Siglent,
                // Fluke)
  kContinuous,  // measures on its own; :DATA? and :FETC? answer the latest at once, READ? is
                // refused (Keithley)
  kOwon,        // MEAS1? and MEAS? answer the main display, MEAS2? the second (NONe when off)
};

// One position of the dial: the function in the common SCPI short form ("VOLT",
// "VOLT:AC", "FRES"; each model spells it its own way in its reply), the range full
// scale in base units (0: none, as for CONT and DIOD), the level readings wander
// around, and whether the input overloads there.
struct DialPosition {
  std::string_view function;
  double range;
  double level;
  bool overload = false;
};

struct SimModel {
  std::string_view name;      // --model
  std::string_view identity;  // the *IDN? reply
  std::string_view line_end;  // after every line the meter sends
  FunctionForm function_form;
  ReadingStyle reading_style;
  std::string_view number_format;  // printf form of a reading: "%+.8E", "%.6E"
  std::string_view overload_text;  // sent in place of a number
  int reading_ms;                  // a DC reading takes this long
  int slow_reading_ms;             // an AC reading (AC volts and current, frequency, period)
  double resolution_share;         // CONF?'s resolution as a share of the range
  bool needs_remote;               // answers nothing but *IDN? before SYST:REM (RS-232)
  bool says_ok;                    // answers every non-query with "OK"
  bool one_query_at_a_time;        // a command while a reply is due drops the reply
  bool clears_with_ctrl_c;         // the byte 3 empties its buffers
  bool has_terminal_mode;          // --terminal-mode: echo and a prompt
  std::span<const DialPosition> dial;
};

std::span<const SimModel> sim_models();
// The model --model names (any case); nullptr for none.
const SimModel* find_sim_model(std::string_view name);

}  // namespace dialwise::meter_sim
