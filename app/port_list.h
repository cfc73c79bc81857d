// The serial ports that could hold a meter, in the order --find tries them and
// --list-ports lists them: those named in DIALWISE_PORTS first, then the system's
// own candidates. The list's text is built here from what the system says of each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_devices.h"

namespace dialwise {

// The environment variable that puts ports first: device paths and port URLs separated
// by colons (the colons inside a URL do not separate).
inline constexpr char kPortsVariable[] = "DIALWISE_PORTS";

// The ports in a DIALWISE_PORTS text, in order; empty pieces and repeats dropped.
std::vector<std::string> ports_from_list(std::string_view text);

// A port URL's line in --list-ports: the URL as it is and what kind of port it is
// (or what is wrong with it).
std::string port_url_line(std::string_view url);

// DIALWISE_PORTS first, then the system's candidates; each port once.
std::vector<std::string> candidate_ports();

// One line per device: the path, its stable name, the USB adapter and whether the
// user may open it; a single plain line, saying where the system looked, when there
// is none.
std::string port_list_text(const std::vector<platform::SerialDevice>& devices,
                           platform::PortNaming naming);

// What the access check says of a port, as the list and the search both say it
// ("not a device", "permission denied (join the dialout group)").
const char* access_text(platform::DeviceAccess access);

// The list of the candidate ports as the system describes them now. Opens nothing.
std::string port_list_now();

}  // namespace dialwise
