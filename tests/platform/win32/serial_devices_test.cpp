// The COM ports Windows lists: only well-formed names, in the order of their numbers,
// and what a port that is there or not there reads as. In the test bed of
// scripts/test-windows COM7 is mapped, so Windows lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/port_names.h"
#include "platform/win32/platform_services.h"

namespace dialwise::platform::win32 {
namespace {

TEST(Win32SerialDevices, CandidatesAreComNamesInTheOrderOfTheirNumbers) {
  const std::vector<std::string> ports = win32_serial_devices().candidates();
  int last = 0;
  for (const std::string& port : ports) {
    const std::optional<int> number = com_port_number(port);
    ASSERT_TRUE(number.has_value()) << port;
    EXPECT_GT(*number, last) << port;
    last = *number;
  }
  if (std::getenv("DIALWISE_WINE_COM7") != nullptr) {
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM7"), ports.end());
    EXPECT_EQ(win32_serial_devices().describe("COM7").access, DeviceAccess::kMayOpen);
  }
}

TEST(Win32SerialDevices, PortsAreNamedAsWindowsNamesThem) {
  EXPECT_EQ(win32_serial_devices().naming(), PortNaming::kComNames);
}

TEST(Win32SerialDevices, APortThatIsNotThereIsMissingAndNothingIsOpened) {
  for (const char* name : {"COM199", "COM0", "COMPUTER", "", "LPT1"}) {
    const SerialDevice device = win32_serial_devices().describe(name);
    EXPECT_EQ(device.path, name);
    EXPECT_EQ(device.access, DeviceAccess::kMissing) << name;
    EXPECT_TRUE(device.usb_id.empty());
  }
}

}  // namespace
}  // namespace dialwise::platform::win32
