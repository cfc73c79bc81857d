// Running a simulated SCPI meter: on a pseudo-terminal or a TCP port, in one poll loop
// that moves bytes between the meter's behaviour and the program, turns the dial when
// told, and ends on a signal or the simulated hang-up.
#pragma once

#include <string>

#include "tools/meter-sim/options.h"
#include "tools/meter-sim/scpi_options.h"

namespace dialwise::meter_sim {

// Returns the exit code: 0 normal end, 1 the terminal, port, link or file could not be
// set up.
int run_scpi(const Options& options, const ScpiOptions& scpi, const std::string& program);

}  // namespace dialwise::meter_sim
