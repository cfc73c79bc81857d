// The SCPI meters the program knows, as data: one row per model with the patterns its
// *IDN? reply is matched against, its line settings, the commands of its dialogue and
// its quirks. A meter that answers SCPI but matches no row gets the generic row,
// which uses only the common commands. The Fluke 45 is not here: it streams, and
// answers_like_fluke45() sends it down its own path.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "meter/scpi_identity.h"
#include "meter/scpi_reading.h"

namespace dialwise::scpi {

struct ScpiModel {
  // Names. `name` is what --meter takes ("34401a"); `title` is for people.
  std::string_view name;
  std::string_view title;

  // Matching: a pattern is alternatives separated by "|", each matched whole against
  // the trimmed field without regard to case, "*" standing for any run of bytes.
  std::string_view maker_pattern;
  std::string_view model_pattern;
  // A reply the meter gives (its manual's, or one of the documented form).
  std::string_view sample_identity;

  // The wire. `line` is the default serial settings ("9600/8n2/dtrdsr", see
  // parse_line_settings), "" for a meter without a serial port; where the meter's
  // RS-232 settings are chosen on its panel this is the factory setting. `lan_port`
  // is its raw SCPI socket, 0 for none. `terminator` ends every command sent.
  std::string_view line;
  int lan_port;
  std::string_view terminator;

  // The dialogue. Up to three set-up commands after identification; the command
  // that gives the panel back on the way out ("" for none); the queries for the
  // function, the range where the function reply lacks it, and the temperature unit
  // ("" for none); the trigger sent before each reading query ("" for none) and the
  // reading query, in which "{measure}" stands for the function's MEAS: path.
  std::array<std::string_view, 3> setup;
  std::string_view going_local;
  std::string_view function_query;
  std::string_view range_query;
  std::string_view temperature_unit_query;
  std::string_view trigger;
  std::string_view reading_query;

  // Timing, in milliseconds: how long a reply may take (an AC reading of the 34401A
  // takes about a second); the pause between trigger and reading query; and how long
  // after a change of function or range the readings still settle.
  int reply_timeout_ms;
  int trigger_pause_ms;
  int settle_ms;

  OverloadRule overload;
  // Digits at full scale: 7 for a 6.5-digit meter, 6 for 5.5, 5 for 4.5.
  int display_digits;

  // Quirks.
  bool acknowledges_commands;  // answers each non-query with "OK" lines, to be skipped
  bool echoes_and_prompts;     // RS-232 terminal mode: echoes each command, then a prompt
  bool clears_with_ctrl_c;     // the byte 3 clears its port and its output queue
  bool generic;                // the row for meters no other row matches
};

// Every row, the generic one last.
std::span<const ScpiModel> scpi_models();

// The generic row.
const ScpiModel& generic_model();

// The row for an identification: the first row whose maker and model patterns both
// match, else the generic row.
const ScpiModel& match_model(const Identity& identity);

// Whether a pattern ("Keysight Technologies|Agilent Technologies", "DM3058*")
// matches a text.
bool pattern_matches(std::string_view pattern, std::string_view text);

// The row that --meter names: its `name` in any case, or "scpi" for the generic
// row; nullptr for no row.
const ScpiModel* find_model(std::string_view name);

}  // namespace dialwise::scpi
