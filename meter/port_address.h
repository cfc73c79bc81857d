// What a port name says: a serial device (COM3, /dev/ttyUSB0), a meter behind
// a network server (socket://HOST:PORT, rfc2217://HOST:PORT), a LAN meter that speaks
// SCPI (scpi://HOST[:PORT]) or a recorded run (replay:FILE). Any of them may carry
// options after "?" joined by "&", as pyserial's port URLs do. Pure: nothing is opened
// or looked up here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meter/line_settings.h"

namespace dialwise {

enum class PortKind : uint8_t {
  kDevice,   // a name without "://": COMn or a device path, the serial port
  kSocket,   // socket://HOST:PORT: raw TCP; the line settings belong to the far end
  kRfc2217,  // rfc2217://HOST:PORT: Telnet with the COM port option
  kScpi,     // scpi://HOST[:PORT]: raw TCP to a LAN meter, port 5025 unless given
  kReplay,   // replay:FILE: the meter's side of a capture, played back
};

// The port SCPI meters listen on for raw socket commands.
constexpr uint16_t kScpiPort = 5025;

// Line settings that the name asks for over the meter kind's own (baud=, format=,
// handshake=).
struct LineOverrides {
  std::optional<uint32_t> baud;
  std::optional<uint8_t> data_bits;
  std::optional<Parity> parity;
  std::optional<StopBits> stop_bits;
  std::optional<FlowControl> flow;
  bool operator==(const LineOverrides&) const = default;
  // The kind's settings with these put over them.
  LineSettings applied_to(LineSettings settings) const;
};

struct PortAddress {
  PortKind kind = PortKind::kDevice;
  // kDevice: the name as typed, without its options; kReplay: the capture file.
  std::string path;
  // Network kinds: a host name, an IPv4 address, or an IPv6 address without its
  // brackets (a zone stays on it: "fe80::1%eth0").
  std::string host;
  uint16_t port = 0;
  // kReplay: 1 plays the recorded timing, 2 twice as fast, 0 as fast as the program
  // takes the bytes.
  double speed = 1;
  LineOverrides line;
  // rfc2217:// options as pyserial has them: ign_set_control (answers to SET-CONTROL
  // are not awaited), poll_modem, and timeout= (seconds the server may take to answer).
  bool ignore_set_control = false;
  bool poll_modem = false;
  std::optional<double> timeout_s;
  // Not empty when the name is wrong: one line saying what is wrong and what would be
  // right. The name itself is not repeated in it.
  std::string error;
};

PortAddress parse_port_address(std::string_view name);

// True for the kinds reached over TCP.
bool is_network_port(PortKind kind);

// HOST:PORT as a URL writes it, with an IPv6 address in brackets: "[::1]:3000".
std::string host_and_port(std::string_view host, uint16_t port);

// The names in a list separated by ':' (DIALWISE_PORTS), where the colons of a URL
// ("socket://[::1]:3000", "replay:C:\runs\a.cap") do not separate. Empty names are
// dropped.
std::vector<std::string> split_port_list(std::string_view list);

}  // namespace dialwise
