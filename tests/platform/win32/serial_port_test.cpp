// The Windows meter port without a meter: names that are no port never reach the
// system, a port that does not exist fails as a whole, and a closed port answers
// without touching anything. The port with the simulator behind it is tested end to
// end (tests/wine/).
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/platform_services.h"

namespace dialwise::platform::win32 {
namespace {

TEST(Win32SerialPort, NamesThatAreNoPortFailAsFileNotFound) {
  for (const char* name : {"COM0", "COM03", "COM256", "COMPUTER", "COM", "com3", "/dev/ttyS0",
                           "\\\\.\\COM3", "LPT1"}) {
    EXPECT_EQ(win32_serial_port().open(name, LineSettings{}), 53) << name;
  }
}

TEST(Win32SerialPort, APortThatDoesNotExistFailsAndLeavesNothingOpen) {
  SerialPort& port = win32_serial_port();
  EXPECT_NE(port.open("COM199", LineSettings{}), 0);
  std::string got;
  EXPECT_EQ(port.read_available(got), 52);
  EXPECT_EQ(got, "");
  EXPECT_EQ(port.write_byte('*'), 52);
  EXPECT_FALSE(port.waitable().has_value());
  EXPECT_FALSE(port.hung_up());  // a port that is not open has not hung up
  port.close();
  port.close();  // closing a closed port does nothing
}

}  // namespace
}  // namespace dialwise::platform::win32
