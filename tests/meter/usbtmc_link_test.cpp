// A USB-TMC meter through a fake usbtmc device behind the platform interface: each
// command is written whole, a query's reply is read and handed to the main loop
// without it waiting, a read that times out clears the instrument and the next query
// is answered; and the program identifies the meter on /dev/usbtmc0 and polls it into
// readings.
#include "meter/usbtmc_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/app_state.h"
#include "meter/meter_link.h"
#include "meter/serial_line.h"
#include "platform/usbtmc.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"
#include "tests/support/fake_usbtmc.h"

namespace dialwise {
namespace {

// Until the condition holds, or 5 s pass.
bool soon(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class UsbTmcTest : public ::testing::Test {
 protected:
  std::vector<std::string> written() {
    std::lock_guard lock(device.mutex);
    return device.written;
  }

  testing::FakeServices fake;
  testing::ScopedFakeErrorBox box;
  testing::FakeUsbTmc device;
  testing::ScopedUsbTmc installed{&device};
};

TEST_F(UsbTmcTest, WholeCommandsRepliesWithoutWaitingAndAStuckReadCleared) {
  EXPECT_TRUE(platform::is_usbtmc_path("/dev/usbtmc0"));
  EXPECT_FALSE(platform::is_usbtmc_path("/dev/usbtmc"));
  EXPECT_FALSE(platform::is_usbtmc_path("/dev/ttyUSB0"));
  EXPECT_TRUE(is_query("READ?\n"));
  EXPECT_FALSE(is_query("SYST:REM\n"));

  UsbTmcLink link;
  EXPECT_NE(link.open("/dev/usbtmc7", {}), 0);
  ASSERT_EQ(link.open("/dev/usbtmc0", {}), 0);
  EXPECT_EQ(device.timeout_ms, kUsbTmcReplyMs);
  const auto refused = [](int error) { ADD_FAILURE() << "write refused: " << error; };
  link.write("*IDN?\n", refused);
  std::string got;
  ASSERT_TRUE(soon([&] {
    link.read_available(got);
    return got.find('\n') != std::string::npos;
  }));
  EXPECT_EQ(got, "Keysight Technologies,34461A,MY53207896,A.02.14\n");

  // A query whose read hangs: the instrument is cleared and nothing comes; the next
  // query is answered.
  {
    std::lock_guard lock(device.mutex);
    device.stuck = true;
  }
  link.write("READ?\n", refused);
  ASSERT_TRUE(soon([&] { return link.clears() == 1; }));
  got.clear();
  link.write("SYST:REM\n", refused);
  link.write("READ?\n", refused);
  ASSERT_TRUE(soon([&] {
    link.read_available(got);
    return !got.empty();
  }));
  EXPECT_EQ(got, "+1.50000000E+00\n");
  EXPECT_EQ(written(), (std::vector<std::string>{"*IDN?\n", "READ?\n", "SYST:REM\n", "READ?\n"}));
  EXPECT_FALSE(link.hung_up());
  link.write("SYST:LOC\n", refused);
  link.close();
  EXPECT_EQ(written().back(), "SYST:LOC\n");
  link.write("READ?\n", [](int error) { EXPECT_EQ(error, kBadFileNameOrNumber); });
}

// CONNECT's pauses pass on the fake clock and give the link's thread real time.
class Progress final : public SER::ConnectProgress {
 public:
  void print(const std::string& /*text*/, bool /*line_end*/) override {}
  void pause(double seconds) override {
    platform::clock().sleep_ms(std::llround(seconds * 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

TEST_F(UsbTmcTest, TheProgramIdentifiesAndPollsAMeterOnUsbTmc) {
  CRLF = "\r\n";
  APP.PORT = "/dev/usbtmc0";
  Progress progress;
  const MeterKind* const kinds[] = {&fluke45_kind(), &scpi_kind()};
  ASSERT_EQ(SER::CONNECT_ANY(APP.PORT, progress, kinds, fluke45_kind().line), -1);
  EXPECT_EQ(&program_meter_kind(), &scpi_kind());
  EXPECT_EQ(APP.IDENT, " Keysight Technologies,34461A,MY53207896,A.02.14");
  std::vector<Reading> readings;
  ASSERT_TRUE(soon([&] {
    fake.clock.ms += 10;
    std::vector<Reading> now = meter_link().take_readings(fake.clock.ms);
    readings.insert(readings.end(), now.begin(), now.end());
    return !readings.empty();
  }));
  EXPECT_EQ(readings[0].primary.value, 1.5);
  EXPECT_EQ(readings[0].primary.unit, "V");
  EXPECT_EQ(readings[0].primary.mode, "DC");
  // The 34461A's row: CONF?, then INIT (no reply awaited) and FETC?.
  const std::vector<std::string> sent = written();
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
            (std::vector<std::string>{"CONF?\n", "INIT\n", "FETC?\n"}));
  meter_wire().close();
}

}  // namespace
}  // namespace dialwise
