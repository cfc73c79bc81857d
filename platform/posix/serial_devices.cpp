// The serial devices of a Linux system, as sysfs and udev show them: on-board UARTs
// (/dev/ttyS*, only those with a UART behind them), USB serial adapters (/dev/ttyUSB*)
// and USB modems (/dev/ttyACM*); stable names from /dev/serial/by-id, the USB
// adapter's numbers and names, and the access check. No device is opened.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/posix/platform_services.h"

namespace dialwise::platform::posix {
namespace {

namespace fs = std::filesystem;

// The families of device names, in the order they are tried. The kernel makes a
// ttyS node for every UART slot it reserves; only those whose "type" is not 0
// (unknown) have a UART that answered the probe.
struct Family {
  std::string_view prefix;
  bool needs_uart;
};
constexpr Family kFamilies[] = {
    {"ttyS", true},
    {"ttyUSB", false},
    {"ttyACM", false},
};

// USB attributes sit on the USB device, a few levels above the tty's own entry
// (ttyUSB0 -> its interface 1-1:1.0 -> the device 1-1).
constexpr int kUsbLevelsUp = 6;

// The number after the family's prefix ("ttyUSB12" gives 12), or -1 when the name
// is not the prefix followed by digits only.
long device_number(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  long number = 0;
  for (const char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
    if (number > 1'000'000) return -1;
  }
  return number;
}

// The first line of a small sysfs file, without its line end; empty when unreadable.
std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

class PosixSerialDevices final : public SerialDevices {
 public:
  explicit PosixSerialDevices(const std::string& root) {
    std::error_code ignored;
    root_ = fs::absolute(root.empty() ? fs::path("/") : fs::path(root), ignored).lexically_normal();
  }

  std::vector<std::string> candidates() override {
    std::vector<std::string> paths;
    for (const Family& family : kFamilies) {
      std::vector<std::pair<long, std::string>> found;
      std::error_code error;
      for (const fs::directory_entry& entry : fs::directory_iterator(class_tty(), error)) {
        const std::string name = entry.path().filename().string();
        const long number = device_number(name, family.prefix);
        if (number < 0) continue;
        if (family.needs_uart && !has_uart(name)) continue;
        found.emplace_back(number, name);
      }
      std::sort(found.begin(), found.end());
      for (const auto& [number, name] : found) paths.push_back("/dev/" + name);
    }
    return paths;
  }

  PortNaming naming() override { return PortNaming::kDevicePaths; }

  SerialDevice describe(const std::string& path) override {
    SerialDevice device;
    device.path = path;
    // The device node itself is the system's, wherever the tree lies: it is what
    // the serial port opens.
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      device.access = DeviceAccess::kMayOpen;
    } else {
      device.access =
          errno == ENOENT || errno == ENOTDIR ? DeviceAccess::kMissing : DeviceAccess::kDenied;
    }
    device.stable_name = stable_name(path);
    add_usb_details(path, device);
    return device;
  }

 private:
  // A path of the system as it lies below the root ("/dev/ttyS0" under a test tree).
  fs::path inside(const std::string& path) const {
    return (root_ / fs::path(path).relative_path()).lexically_normal();
  }
  fs::path class_tty() const { return root_ / "sys/class/tty"; }

  bool has_uart(const std::string& name) const {
    const std::string type = first_line(class_tty() / name / "type");
    return !type.empty() && type != "0";
  }

  // The udev link in /dev/serial/by-id that points at this device, if any.
  std::string stable_name(const std::string& path) const {
    const fs::path by_id = "/dev/serial/by-id";
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(inside(by_id), error)) {
      std::error_code link_error;
      const fs::path target = fs::read_symlink(entry.path(), link_error);
      if (link_error) continue;
      const fs::path points_at =
          (target.is_absolute() ? target : by_id / target).lexically_normal();
      if (points_at == fs::path(path).lexically_normal()) {
        names.push_back((by_id / entry.path().filename()).string());
      }
    }
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
  }

  // For /dev/NAME with a sysfs entry: the USB device above it, when there is one.
  void add_usb_details(const std::string& path, SerialDevice& device) const {
    const fs::path as_path(path);
    if (as_path.parent_path() != "/dev") return;
    std::error_code error;
    fs::path level = fs::canonical(class_tty() / as_path.filename() / "device", error);
    if (error) return;
    const fs::path sys = root_ / "sys";
    for (int up = 0; up < kUsbLevelsUp; ++up) {
      if (fs::exists(level / "idVendor", error)) {
        device.usb_id = first_line(level / "idVendor") + ":" + first_line(level / "idProduct");
        device.usb_vendor = first_line(level / "manufacturer");
        device.usb_product = first_line(level / "product");
        return;
      }
      if (level == sys || !level.has_parent_path() || level.parent_path() == level) return;
      level = level.parent_path();
    }
  }

  fs::path root_;
};

}  // namespace

std::unique_ptr<SerialDevices> serial_devices_below(const std::string& root) {
  return std::make_unique<PosixSerialDevices>(root);
}

SerialDevices& posix_serial_devices() {
  // DIALWISE_SYSROOT points the search at another tree laid out like the system's
  // (tests use one with no devices, or with devices of their own).
  static const std::unique_ptr<SerialDevices> devices = [] {
    const char* root = std::getenv("DIALWISE_SYSROOT");
    return serial_devices_below(root != nullptr && *root != '\0' ? root : "/");
  }();
  return *devices;
}

}  // namespace dialwise::platform::posix
