// The serial link, and which link serves a port name.
#include "meter/link.h"

#include "base/errors.h"
#include "base/program_state.h"
#include "meter/meter_link.h"
#include "meter/network_link.h"
#include "meter/port_address.h"
#include "meter/replay_link.h"
#include "meter/usbtmc_link.h"
#include "platform/port_names.h"
#include "platform/services.h"
#include "platform/usbtmc.h"

namespace dialwise {
namespace {

// Holds no state of its own: each call fetches platform::serial_port() afresh, so whether the port
// is open is known only there.
class SerialLink final : public Link {
 public:
  // A name may carry line settings after "?" (COM3?baud=115200&format=8N1): they go
  // over the meter kind's, and the name before the "?" is the port.
  int open(const std::string& name, const platform::LineSettings& line) override {
    if (name.find('?') == std::string::npos) return platform::serial_port().open(name, line);
    const PortAddress address = parse_port_address(name);
    if (!address.error.empty()) return kBadFileNameOrNumber;
    // The kind's settings are turned into the form the query string uses, overlaid, then turned
    // back: with a kind at 9600 8N1, COM3?baud=115200 opens COM3 at 115200 8N1.
    return platform::serial_port().open(
        address.path, platform_line_settings(address.line.applied_to(com_port_settings(line))));
  }
  int read_available(std::string& into) override {
    return platform::serial_port().read_available(into);
  }
  void write(std::string_view bytes, const std::function<void(int error)>& on_error) override {
    platform::SerialPort& port = platform::serial_port();
    for (const char byte : bytes) {
      const int error = port.write_byte(static_cast<unsigned char>(byte));
      // The loop goes on after a refused byte, so one write may call on_error several times.
      if (error != 0) on_error(error);
    }
  }
  bool hung_up() override { return platform::serial_port().hung_up(); }
  void close() override { platform::serial_port().close(); }
  void add_waits(platform::WaitSet& set, int64_t now_ms) override {
    if (std::optional<platform::Waitable> wire = platform::serial_port().waitable()) {
      set.add(*wire);
    } else {
      set.due_at(now_ms + kWireLookMs);
    }
  }
};

SerialLink g_serial;
NetworkLink g_network;
ReplayLink g_replay;
UsbTmcLink g_usbtmc;
// Points at one of the four static links above and is never null, so meter_wire() can be used
// before any open.
Link* g_wire = &g_serial;
const StateReset g_reset([] {
  g_network.close();
  g_replay.close();
  g_usbtmc.close();
  g_wire = &g_serial;
});

}  // namespace

bool is_port_url(std::string_view name) {
  const PortAddress address = parse_port_address(name);
  if (address.kind != PortKind::kDevice) return true;
  // A name that looks like a URL of a kind we do not know is still a URL (and fails
  // to open with the reason).
  const bool letter =
      !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  return letter && name.find("://") != std::string_view::npos;
}

std::string port_target(const std::string& port_name) {
  if (platform::com_port_number(port_name)) {
    const std::optional<std::string> value = platform::process().environment(port_name);
    // The value is not looked up again, and one that is no URL is ignored, leaving the port name
    // itself.
    if (value && is_port_url(*value)) return *value;
  }
  return port_name;
}

Link& serial_link() { return g_serial; }

Link& link_for(const std::string& port_name) {
  const std::string target = port_target(port_name);
  // Tested before the URL check, which would send a plain device path to the serial link.
  if (platform::is_usbtmc_path(target)) return g_usbtmc;
  if (!is_port_url(target)) return g_serial;
  if (parse_port_address(target).kind == PortKind::kReplay) return g_replay;
  return g_network;
}

Link& meter_wire() { return *g_wire; }

int open_meter_link(const std::string& port_name, const platform::LineSettings& line) {
  Link& link = link_for(port_name);
  // Only a different link is closed here; reopening the same one is left to its own open().
  if (g_wire != &link) g_wire->close();
  // Set before the open, so that after a failure meter_wire().failure() speaks for the link that
  // was tried.
  g_wire = &link;
  return link.open(port_target(port_name), line);
}

}  // namespace dialwise
