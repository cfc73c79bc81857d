// The simulator's options for its SCPI models: which model, a TCP port instead of the
// pseudo-terminal, the dial turned on a timer, a meter that falls silent, and the
// 8846A's terminal mode. They are taken out of the command line before the Fluke 45's
// options are read, so each set of options stays in its own file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/meter-sim/options.h"

namespace dialwise::meter_sim {

struct ScpiOptions {
  std::string model;            // "" or "fluke45": the Fluke 45 of options.h
  std::optional<int> tcp_port;  // serve on 127.0.0.1:PORT (0: a free port) instead of a pty
  double dial_seconds = 0;      // turn the dial every so many seconds; 0: never
  double silent_after = 0;      // stop answering after so many seconds; 0: never
  bool terminal_mode = false;   // echo and prompt (8846A over RS-232)
  bool rate_given = false;      // --rate was on the command line
  bool ident_given = false;     // --ident was on the command line
  bool scpi() const { return !model.empty() && model != "fluke45"; }
};

struct ScpiSplit {
  ScpiOptions options;
  std::vector<std::string> rest;  // the words for parse_options()
  std::string error;
};

// Takes --model, --tcp, --dial, --silent-after and --terminal-mode out of the words.
ScpiSplit take_scpi_options(const std::vector<std::string>& arguments);

// What is wrong with the two sets together (a Fluke 45 option with a SCPI model, or
// the reverse), or "".
std::string check_scpi_options(const Options& options, const ScpiOptions& scpi);

// The part of --help about the SCPI models.
std::string scpi_usage_text();

}  // namespace dialwise::meter_sim
