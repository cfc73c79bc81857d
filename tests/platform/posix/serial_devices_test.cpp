// The serial devices of a Linux system against a tree laid out as sysfs and udev lay
// it out: which ttyS, ttyUSB and ttyACM devices are candidates and in what order,
// their stable names, USB adapters and access; and the real system's tree read the
// same way. No device is opened.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/posix/platform_services.h"

namespace dialwise::platform::posix {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

class SerialDevicesTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dialwise_sysroot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void file(const fs::path& relative, const std::string& text = "") {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  void link(const fs::path& relative, const fs::path& target) {
    fs::create_directories((root_ / relative).parent_path());
    fs::create_symlink(target, root_ / relative);
  }
  // A tty as the kernel shows it: its own folder somewhere under sys/devices, an entry
  // in sys/class/tty linking to it, and a "device" link up to the hardware.
  void tty(const std::string& name, const fs::path& hardware, const std::string& type = "") {
    const fs::path own = fs::path("sys/devices") / hardware / "tty" / name;
    fs::create_directories(root_ / own);
    if (!type.empty()) file(own / "type", type + "\n");
    link(fs::path("sys/class/tty") / name, fs::path("../..") / own.lexically_relative("sys"));
    link(own / "device", "../..");
  }
  void usb_device(const fs::path& at, const std::string& vendor, const std::string& product,
                  const std::string& maker, const std::string& name) {
    file(fs::path("sys/devices") / at / "idVendor", vendor + "\n");
    file(fs::path("sys/devices") / at / "idProduct", product + "\n");
    if (!maker.empty()) file(fs::path("sys/devices") / at / "manufacturer", maker + "\n");
    if (!name.empty()) file(fs::path("sys/devices") / at / "product", name + "\n");
  }

  // A machine with four UART slots (three with a UART), an FTDI adapter with a udev
  // name, a second adapter, a USB modem and the usual consoles.
  void typical_machine() {
    tty("ttyS0", "platform/serial8250", "4");  // 16550A
    tty("ttyS1", "platform/serial8250", "0");  // a slot with nothing behind it
    tty("ttyS2", "platform/serial8250", "4");
    tty("ttyS10", "platform/serial8250", "4");
    tty("ttyS3", "platform/other");  // no type at all: not a serial-core UART
    tty("tty1", "virtual");
    tty("console", "virtual");
    usb_device("pci0000:00/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART");
    tty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    usb_device("pci0000:00/usb1/1-3", "067b", "2303", "Prolific Technology Inc.", "");
    tty("ttyUSB1", "pci0000:00/usb1/1-3/1-3:1.0/ttyUSB1");
    tty("ttyUSBfoo", "pci0000:00/usb1/1-3/1-3:1.0/ttyUSBfoo");
    usb_device("pci0000:00/usb1/1-2", "2a03", "0043", "", "");
    tty("ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0");
    link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9K3-if00-port0", "../../ttyUSB0");
    link("dev/serial/by-id/usb-Prolific_PL2303-if00-port0", "/dev/ttyUSB1");
  }

  fs::path root_;
};

TEST_F(SerialDevicesTree, CandidatesAreUartsThenUsbAdaptersThenModemsEachInNumberOrder) {
  typical_machine();
  const std::unique_ptr<SerialDevices> devices = serial_devices_below(root_.string());
  EXPECT_EQ(devices->candidates(), (Paths{"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0",
                                          "/dev/ttyUSB1", "/dev/ttyACM0"}));
}

TEST_F(SerialDevicesTree, EachDeviceIsDescribedFromTheTree) {
  typical_machine();
  const std::unique_ptr<SerialDevices> devices = serial_devices_below(root_.string());
  struct Case {
    const char* path;
    const char* stable_name;
    const char* usb_id;
    const char* vendor;
    const char* product;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9K3-if00-port0", "0403:6001",
       "FTDI", "FT232R USB UART"},
      {"/dev/ttyUSB1", "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0", "067b:2303",
       "Prolific Technology Inc.", ""},
      {"/dev/ttyACM0", "", "2a03:0043", "", ""},
      {"/dev/ttyS0", "", "", "", ""},
      {"/dev/pts/77", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const SerialDevice device = devices->describe(c.path);
    EXPECT_EQ(device.path, c.path);
    EXPECT_EQ(device.stable_name, c.stable_name) << c.path;
    EXPECT_EQ(device.usb_id, c.usb_id) << c.path;
    EXPECT_EQ(device.usb_vendor, c.vendor) << c.path;
    EXPECT_EQ(device.usb_product, c.product) << c.path;
  }
}

TEST_F(SerialDevicesTree, AccessIsCheckedOnTheSystemsOwnNodeWhereverTheTreeLies) {
  // The tree says what the system knows of a device; the node is the one the serial
  // port opens. A file of the tree stands in for a node here.
  file("dev/ttyUSB0");
  const std::string node = (root_ / "dev/ttyUSB0").string();
  const std::unique_ptr<SerialDevices> devices = serial_devices_below(root_.string());
  EXPECT_EQ(devices->describe(node).access, DeviceAccess::kMayOpen);
  EXPECT_EQ(devices->describe(node + "-gone").access, DeviceAccess::kMissing);
  EXPECT_EQ(devices->describe(node + "/below-a-file").access, DeviceAccess::kMissing);
  // Root may open anything; any other user is refused a node without permissions.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(node.c_str(), 0), 0);
    EXPECT_EQ(devices->describe(node).access, DeviceAccess::kDenied);
  }
}

TEST_F(SerialDevicesTree, NothingIsOpenedWhileTheDevicesAreListedAndDescribed) {
  typical_machine();
  file("dev/ttyUSB0");
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  ASSERT_GE(inotify_add_watch(watcher, (root_ / "dev").c_str(), IN_OPEN), 0);
  const std::unique_ptr<SerialDevices> devices = serial_devices_below(root_.string());
  for (const std::string& path : devices->candidates()) devices->describe(path);
  devices->describe((root_ / "dev/ttyUSB0").string());
  char events[4096];
  EXPECT_LT(read(watcher, events, sizeof events), 0) << "a device node was opened";
  // The watch itself works: opening a node is seen.
  std::ifstream opened(root_ / "dev/ttyUSB0");
  EXPECT_GT(read(watcher, events, sizeof events), 0);
  close(watcher);
}

TEST_F(SerialDevicesTree, AnEmptyTreeHasNoDevices) {
  const std::unique_ptr<SerialDevices> devices = serial_devices_below(root_.string());
  EXPECT_TRUE(devices->candidates().empty());
  const SerialDevice unknown = devices->describe("/dev/ttyUSB0");
  EXPECT_EQ(unknown.stable_name, "");  // whatever this machine has: the tree knows nothing
  EXPECT_EQ(unknown.usb_id, "");
  EXPECT_TRUE(serial_devices_below((root_ / "no such folder").string())->candidates().empty());
}

TEST(SerialDevicesOfThisMachine, EveryCandidateIsAKnownKindOfDeviceAndExists) {
  const std::unique_ptr<SerialDevices> devices = serial_devices_below("/");
  const std::regex kind(R"(/dev/tty(S|USB|ACM)[0-9]+)");
  for (const std::string& path : devices->candidates()) {
    EXPECT_TRUE(std::regex_match(path, kind)) << path;
    const SerialDevice device = devices->describe(path);
    EXPECT_EQ(device.path, path);
    EXPECT_NE(device.access, DeviceAccess::kMissing) << path;
    EXPECT_TRUE(fs::exists("/sys/class/tty/" + fs::path(path).filename().string())) << path;
  }
}

}  // namespace
}  // namespace dialwise::platform::posix
