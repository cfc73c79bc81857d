// Which meter the program talks to: --meter=KIND names it (fluke45, scpi, or a SCPI
// model of the table such as 34401a) and skips telling the kinds apart; without it the
// identification does (the Fluke 45's "FLUKE, 45, ..." streams, any other SCPI answer
// is polled). --rate=N caps a polled meter's readings a second. Also the line settings
// a port is opened with: the chosen model's, or for --find each kind's in turn.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "meter/meter_kind.h"
#include "platform/line_settings.h"

namespace dialwise {

// Reads --meter and --rate (after the command line's port is known: a scpi:// port
// listens for SCPI meters only). Empty when both are right (or not given), else one line
// saying what is wrong.
std::string choose_meter();

// The kinds the identification listens for, in order.
std::span<const MeterKind* const> listened_kinds();

// The line settings a named port is opened with (settings in the port's name go over
// them): the chosen SCPI model's default, else the first listened kind's.
platform::LineSettings named_port_line();

// --find on a serial port: the default settings of every kind and model that may
// answer, each once, the Fluke 45's first.
std::vector<platform::LineSettings> find_lines();

// The kind names --meter takes, for --help: "fluke45, scpi, 34401a, ...".
std::string meter_names();

}  // namespace dialwise
