// Connecting to the meter: on the port the command line names, or with --find on
// the first candidate port where the meter (of the program's kind) identifies itself. A port that
// cannot be opened (busy, forbidden, missing) is skipped with the reason on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meter/serial_line.h"

namespace dialwise {

// The port in the title with "connecting...", then CONNECT with its progress at
// row 5, column 15 of the start screen. -1 when the meter answered.
int16_t connect_on(const std::string& port, SER::ConnectProgress& progress);
// The same with these line settings (the port's name may put its own over them).
int16_t connect_on(const std::string& port, SER::ConnectProgress& progress,
                   const platform::LineSettings& line);

// connect_on for the port the command line names; when no meter identifies itself,
// `why` says why as --find would ("no such device", "not a device", "permission denied
// (join the dialout group)", "busy: another program has it open", "no answer", "not a
// Fluke (it answered ...)"), and standard error hears it too.
int16_t connect_on_named(const std::string& port, SER::ConnectProgress& progress, std::string& why);

// Tries the candidate ports in order, each on a fresh start screen, as connect_on
// does; the first that identifies itself becomes APP.PORT and -1 is returned. When
// none does: the red failure screen naming the ports tried, a key, and 0.
int16_t find_meter(SER::ConnectProgress& progress);

// The red screen of a meter that did not answer: "Fluke Not Found on <where> !", the
// advice to check the port, the lines `below` (the ports tried), a beep, and it waits
// for a key.
void show_meter_not_found(const std::string& where, const std::vector<std::string>& below);

// Why a port that could not be opened was skipped, from its open error and what the
// system says of it ("busy: another program has it open").
std::string skip_reason(int open_error, const std::string& port);

// Why the meter was not reached on a port URL (a network server), for the failure
// screen and standard error: the link's reason ("connection refused (127.0.0.1)"), or
// that the server took the connection but no meter answered. Empty for a serial port,
// whose failure screen says no more than that no meter answered.
std::string network_failure(const std::string& port);

// The reason's lines on the failure screen: words packed into at most `rows` lines of
// at most `width` characters.
std::vector<std::string> reason_lines(const std::string& reason, size_t width, size_t rows);

// The lines of the failure screen that name the ports tried, at most `rows` lines of
// at most `width` characters; ports that do not fit are counted ("and 3 more").
std::vector<std::string> tried_ports_lines(const std::vector<std::string>& tried, size_t width,
                                           size_t rows);

}  // namespace dialwise
