// A USB-TMC instrument as the kernel's usbtmc driver offers it (/dev/usbtmcN): one
// whole command per write, and a read that asks the instrument for its reply and waits
// for the end of that message or the driver's time-out. The reads wait, so the link
// above runs them apart from the main loop. Also the instruments the system knows of,
// with maker and model, for --list-ports. Where the system has no such driver
// (Windows), no device is installed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dialwise::platform {

struct UsbTmcInstrument {
  std::string path;          // "/dev/usbtmc0"
  std::string manufacturer;  // as the USB device names itself; empty when unknown
  std::string product;
};

class UsbTmcDevice {
 public:
  virtual ~UsbTmcDevice() = default;
  // 0 or the error number of the failed open.
  virtual int open(const std::string& path) = 0;
  // How long a read may wait for the reply, in milliseconds (at least 100).
  virtual int set_timeout(int ms) = 0;
  // The whole message in one write; 0 or an error number.
  virtual int write_message(std::string_view bytes) = 0;
  // Appends the instrument's reply, waiting up to the time-out; 0, kTimedOut when no
  // reply came in time, or another error number.
  virtual int read_message(std::string& into) = 0;
  // Clears the instrument's input and output and a transfer stuck after a time-out.
  virtual int clear() = 0;
  virtual void close() = 0;
  // The instruments the driver has, in the order of their numbers.
  virtual std::vector<UsbTmcInstrument> instruments() = 0;
};

// What a read that timed out returns (error numbers are positive).
inline constexpr int kUsbTmcTimedOut = -1;

// Whether a port's name is a USB-TMC device: /dev/usbtmc followed by digits.
bool is_usbtmc_path(std::string_view name);

}  // namespace dialwise::platform
