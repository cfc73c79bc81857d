// The serial devices that could hold a meter, as the system knows them: which ones
// there are, in the order a search tries them, and what the system says about one
// (its stable name, the USB adapter behind it, whether the user may open it).
// Nothing here opens a device.
#pragma once

#include <string>
#include <vector>

namespace dialwise::platform {

enum class DeviceAccess {
  kMayOpen,  // the user has read and write access
  kDenied,   // it is there, but the user may not open it
  kMissing,  // there is no such device
};

// How the system names its serial ports, which decides what the help text and an
// empty port list tell the user.
enum class PortNaming {
  kDevicePaths,  // Linux: device paths, and COMn standing for one (/dev/ttyS<n-1>)
  kComNames,     // Windows: COM1 to COM255, the names the system gives its ports
};

struct SerialDevice {
  std::string path;         // "/dev/ttyUSB0"
  std::string stable_name;  // "/dev/serial/by-id/usb-FTDI_..." (empty when there is none)
  std::string usb_id;       // vendor and product number, "0403:6001" (empty: no USB device)
  std::string usb_vendor;   // the adapter's maker as it names itself ("FTDI"), may be empty
  std::string usb_product;  // the adapter's name ("FT232R USB UART"), may be empty
  DeviceAccess access = DeviceAccess::kMissing;
};

class SerialDevices {
 public:
  virtual ~SerialDevices() = default;
  // The devices that could hold a meter, in the order to try them.
  virtual std::vector<std::string> candidates() = 0;
  // What the system says about the device at this path (any path, listed or not).
  virtual SerialDevice describe(const std::string& path) = 0;
  virtual PortNaming naming() = 0;
};

}  // namespace dialwise::platform
