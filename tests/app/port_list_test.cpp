// The candidate ports (DIALWISE_PORTS first, then the system's, each once) and the
// lines of --list-ports.
#include "app/port_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_services.h"
#include "tests/support/fake_usbtmc.h"

namespace dialwise {
namespace {

using Ports = std::vector<std::string>;
using platform::DeviceAccess;
using platform::SerialDevice;

// Order is kept as written, not sorted: the row with pts/6 before pts/5 would fail otherwise.
// Empty pieces from a leading, doubled or trailing colon are dropped, so ":::" gives no ports at
// all.
TEST(PortsFromList, ColonSeparatedPathsInOrderEachOnce) {
  struct Case {
    const char* text;
    Ports ports;
  };
  const Case cases[] = {
      {"", {}},
      {"/dev/pts/5", {"/dev/pts/5"}},
      {"/dev/pts/5:/dev/pts/6", {"/dev/pts/5", "/dev/pts/6"}},
      {"/dev/pts/6:/dev/pts/5", {"/dev/pts/6", "/dev/pts/5"}},
      {":/dev/pts/5::/dev/ttyUSB3:", {"/dev/pts/5", "/dev/ttyUSB3"}},
      {"/dev/pts/5:/dev/pts/5", {"/dev/pts/5"}},
      {":::", {}},
      // the colons of a URL do not separate
      {"rfc2217://bench-pi:3001:/dev/pts/5:socket://[::1]:3000",
       {"rfc2217://bench-pi:3001", "/dev/pts/5", "socket://[::1]:3000"}},
      {"replay:C:\\runs\\a.cap:/dev/pts/5", {"replay:C:\\runs\\a.cap", "/dev/pts/5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ports_from_list(c.text), c.ports) << c.text;
}

TEST(CandidatePorts, TheEnvironmentsPortsComeFirstAndNoneTwice) {
  testing::FakeServices fake;
  fake.devices.add("/dev/ttyS0");
  fake.devices.add("/dev/ttyUSB0");
  // With DIALWISE_PORTS unset, the list is the system's devices alone.
  EXPECT_EQ(candidate_ports(), (Ports{"/dev/ttyS0", "/dev/ttyUSB0"}));
  // /dev/ttyUSB0 is in both sources and keeps its place from the environment, second. Of the
  // system's two only /dev/ttyS0 is left to append, so 3 + 2 - 1 = 4 ports.
  fake.process.env["DIALWISE_PORTS"] = "/dev/pts/7:/dev/ttyUSB0:/dev/pts/3";
  EXPECT_EQ(candidate_ports(), (Ports{"/dev/pts/7", "/dev/ttyUSB0", "/dev/pts/3", "/dev/ttyS0"}));
}

// The USB fields and the stable name keep their defaults, so a line made from such a device holds
// just the path and the access text.
SerialDevice device(const char* path, DeviceAccess access) {
  SerialDevice d;
  d.path = path;
  d.access = access;
  return d;
}

TEST(PortListText, OneLinePerDeviceWithWhatIsKnownOfIt) {
  SerialDevice adapter = device("/dev/ttyUSB0", DeviceAccess::kMayOpen);
  adapter.stable_name = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9K3-if00-port0";
  adapter.usb_id = "0403:6001";
  adapter.usb_vendor = "FTDI";
  adapter.usb_product = "FT232R USB UART";
  SerialDevice modem = device("/dev/ttyACM0", DeviceAccess::kDenied);
  modem.usb_id = "2a03:0043";  // an adapter that gives no names
  const std::vector<SerialDevice> devices = {device("/dev/ttyS0", DeviceAccess::kMayOpen), adapter,
                                             modem, device("/dev/pts/9", DeviceAccess::kMissing)};
  // Two spaces part the fields, single spaces the words within one. A field with no value goes
  // together with its gap: the modem's line passes from its USB id straight to the access text.
  // Lines follow the order of the vector, and a missing device still gets one.
  EXPECT_EQ(port_list_text(devices, platform::PortNaming::kDevicePaths),
            "/dev/ttyS0  can be opened\n"
            "/dev/ttyUSB0  /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9K3-if00-port0  "
            "USB 0403:6001 FTDI FT232R USB UART  can be opened\n"
            "/dev/ttyACM0  USB 2a03:0043  permission denied (join the dialout group)\n"
            "/dev/pts/9  no such device\n");
}

TEST(PortListText, NoDeviceSaysSoPlainlyAndWhereTheSystemLooked) {
  const struct {
    platform::PortNaming naming;
    const char* places;
  } cases[] = {
      {platform::PortNaming::kDevicePaths, "/dev/ttyS* with a UART, /dev/ttyUSB*, /dev/ttyACM*"},
      {platform::PortNaming::kComNames, "the COM ports Windows lists"},
  };
  for (const auto& c : cases) {
    const std::string text = port_list_text({}, c.naming);
    EXPECT_EQ(text, std::string("No serial ports found (looked for ") + c.places +
                        " and the ports in DIALWISE_PORTS).\n");
  }
}

TEST(PortListNow, DescribesEveryCandidateAndOpensNothing) {
  testing::FakeServices fake;
  fake.devices.add("/dev/ttyS0");
  // This path is not among the fake's devices, so it is listed as missing, yet it is still
  // described.
  fake.process.env["DIALWISE_PORTS"] = "/dev/pts/4";
  EXPECT_EQ(port_list_now(), "/dev/pts/4  no such device\n/dev/ttyS0  can be opened\n");
  EXPECT_EQ(fake.devices.described, (Ports{"/dev/pts/4", "/dev/ttyS0"}));
  EXPECT_TRUE(fake.port.opened.empty());
}

// USB-TMC instruments follow the serial ports, with their maker and model.
TEST(PortListNow, ListsUsbTmcInstrumentsAfterTheSerialPorts) {
  testing::FakeServices fake;
  testing::FakeUsbTmc tmc;
  // Declared after the fake it points to, so it is destroyed first and never outlives it.
  testing::ScopedUsbTmc installed(&tmc);
  fake.devices.add("/dev/ttyS0");
  EXPECT_EQ(candidate_ports(), (Ports{"/dev/ttyS0", "/dev/usbtmc0"}));
  const std::string text = port_list_now();
  // Comparing from the path to the end of the text also proves that the instrument's line is the
  // last one.
  EXPECT_EQ(text.substr(text.find("/dev/usbtmc0")),
            "/dev/usbtmc0  USB-TMC  Keysight Technologies 34461A\n");
  // The instrument is a candidate too, but only the serial path is described through the serial
  // devices.
  EXPECT_EQ(fake.devices.described, Ports{"/dev/ttyS0"});
  EXPECT_TRUE(tmc.opened.empty());
}

TEST(PortListNow, ShowsUrlsAsTheyAreWithoutConnecting) {
  testing::FakeServices fake;
  // The literals join into one list of five ports. The colon before 3000 belongs to its URL, while
  // the next one, before /dev/pts/4, separates.
  fake.process.env["DIALWISE_PORTS"] =
      "socket://10.0.0.5:3000:/dev/pts/4:rfc2217://Bench-Pi:3001?timeout=1:replay:run.cap:"
      "socket://nowhere";
  // Host case and the query stay as typed, and an unusable URL gets a line with the reason instead
  // of being left out.
  EXPECT_EQ(port_list_now(),
            "socket://10.0.0.5:3000  network port, raw TCP (not connected to list it)\n"
            "/dev/pts/4  no such device\n"
            "rfc2217://Bench-Pi:3001?timeout=1  network port, RFC 2217 (not connected to list it)\n"
            "replay:run.cap  a recorded run, played back\n"
            "socket://nowhere  not a usable port: no port: the form is socket://HOST:PORT\n");
  EXPECT_EQ(fake.devices.described, Ports{"/dev/pts/4"});
  // Even the host name is not looked up, so a slow name server cannot hold up the list.
  EXPECT_TRUE(fake.network.looked_up.empty());
  EXPECT_TRUE(fake.network.connections.empty());
}

}  // namespace
}  // namespace dialwise
