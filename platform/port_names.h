// The names the program accepts for a serial port: COM and the port's number, 1 to
// 255, written without a leading zero (COM3, COM255; not COM0, COM03 or COMPUTER).
#pragma once

#include <optional>
#include <string>

namespace dialwise::platform {

// The port number that a name of the form COMn gives; nothing for any other name.
std::optional<int> com_port_number(const std::string& name);

}  // namespace dialwise::platform
