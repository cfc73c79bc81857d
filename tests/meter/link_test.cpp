// Which link serves a port name: a serial port, a network server or a replay, the
// name a COMn variable stands for, and what is a port URL.
#include "meter/link.h"

#include <gtest/gtest.h>

#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

TEST(PortNames, UrlsAreTakenAsTypedAndComVariablesMayHoldOne) {
  testing::FakeServices fake;
  fake.process.env["COM3"] = "rfc2217://bench-pi:3001";
  fake.process.env["COM4"] = "/dev/ttyUSB0";
  fake.process.env["COM5"] = "replay:run.cap";
  struct Case {
    const char* name;
    bool url;
    const char* target;
    const Link* link;
  };
  const Link* serial = &serial_link();
  const Link* network = &link_for("socket://h:1");
  const Link* replay = &link_for("replay:x");
  ASSERT_NE(network, serial);
  ASSERT_NE(replay, serial);
  ASSERT_NE(replay, network);
  const Case cases[] = {
      {"COM1", false, "COM1", serial},
      {"COM3", false, "rfc2217://bench-pi:3001", network},
      {"COM4", false, "COM4", serial},  // a device: the serial port reads the variable
      {"COM5", false, "replay:run.cap", replay},
      {"/dev/ttyUSB0", false, "/dev/ttyUSB0", serial},
      {"socket://127.0.0.1:3000", true, "socket://127.0.0.1:3000", network},
      {"RFC2217://[::1]:3001?timeout=1", true, "RFC2217://[::1]:3001?timeout=1", network},
      {"scpi://meter.lab", true, "scpi://meter.lab", network},
      {"telnet://h:23", true, "telnet://h:23", network},  // opens to its reason
      {"replay:C:\\runs\\a.cap", true, "replay:C:\\runs\\a.cap", replay},
      {"-p://x", false, "-p://x", serial},
      {"COMPUTER", false, "COMPUTER", serial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_port_url(c.name), c.url);
    EXPECT_EQ(port_target(c.name), c.target);
    EXPECT_EQ(&link_for(c.name), c.link);
  }
}

}  // namespace
}  // namespace dialwise
