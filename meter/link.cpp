// The serial link, and which link serves a port name.
#include "meter/link.h"

#include "base/program_state.h"
#include "platform/services.h"

namespace dialwise {
namespace {

class SerialLink final : public Link {
 public:
  int open(const std::string& name, const platform::LineSettings& line) override {
    return platform::serial_port().open(name, line);
  }
  int read_available(std::string& into) override {
    return platform::serial_port().read_available(into);
  }
  void write(std::string_view bytes, const std::function<void(int error)>& on_error) override {
    platform::SerialPort& port = platform::serial_port();
    for (const char byte : bytes) {
      const int error = port.write_byte(static_cast<unsigned char>(byte));
      if (error != 0) on_error(error);
    }
  }
  bool hung_up() override { return platform::serial_port().hung_up(); }
  void close() override { platform::serial_port().close(); }
  std::optional<platform::Waitable> waitable() override {
    return platform::serial_port().waitable();
  }
};

SerialLink g_serial;
Link* g_wire = &g_serial;
const StateReset g_reset([] { g_wire = &g_serial; });

}  // namespace

Link& serial_link() { return g_serial; }

Link& link_for(const std::string&) { return g_serial; }

Link& meter_wire() { return *g_wire; }

int open_meter_link(const std::string& port_name, const platform::LineSettings& line) {
  Link& link = link_for(port_name);
  if (g_wire != &link) g_wire->close();
  g_wire = &link;
  return link.open(port_name, line);
}

}  // namespace dialwise
