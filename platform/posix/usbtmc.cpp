// The usbtmc driver: a whole message per write(), a read() that waits for the reply
// up to the time-out set with USBTMC_IOCTL_SET_TIMEOUT, USBTMC_IOCTL_CLEAR for a stuck
// transfer; the instruments from /sys/class/usbmisc (under DIALWISE_SYSROOT when set),
// their maker and model from the USB device above each interface.
#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/error_numbers.h"
#include "platform/posix/platform_services.h"
#include "platform/usbtmc.h"

namespace dialwise::platform::posix {
namespace {

namespace fs = std::filesystem;

// One read takes at most this much; a longer reply comes in more reads.
constexpr size_t kReadBytes = 4096;

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

class PosixUsbTmc final : public UsbTmcDevice {
 public:
  ~PosixUsbTmc() override { close(); }

  int open(const std::string& path) override {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return error_number(Operation::kOpenPort, errno);
    fd_ = fd;
    return 0;
  }

  int set_timeout(int ms) override {
    __u32 value = static_cast<__u32>(std::max(ms, 100));  // the driver refuses less
    if (ioctl(fd_, USBTMC_IOCTL_SET_TIMEOUT, &value) != 0) {
      return error_number(Operation::kPortIo, errno);
    }
    return 0;
  }

  int write_message(std::string_view bytes) override {
    for (;;) {
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put == static_cast<ssize_t>(bytes.size())) return 0;
      if (put < 0 && errno == EINTR) continue;
      return put < 0 ? error_number(Operation::kPortIo, errno) : kUsbTmcTimedOut;
    }
  }

  int read_message(std::string& into) override {
    char block[kReadBytes];
    for (;;) {
      const ssize_t got = ::read(fd_, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        return errno == ETIMEDOUT ? kUsbTmcTimedOut : error_number(Operation::kPortIo, errno);
      }
      into.append(block, static_cast<size_t>(got));
      // A full block may have more behind it; a message ends with its LF.
      if (static_cast<size_t>(got) < sizeof block || (got > 0 && block[got - 1] == '\n')) {
        return 0;
      }
    }
  }

  int clear() override {
    if (ioctl(fd_, USBTMC_IOCTL_CLEAR) != 0) return error_number(Operation::kPortIo, errno);
    return 0;
  }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::vector<UsbTmcInstrument> instruments() override {
    const char* root = std::getenv("DIALWISE_SYSROOT");
    const fs::path base = fs::path(root != nullptr && *root != '\0' ? root : "/");
    std::vector<UsbTmcInstrument> found;
    std::error_code ignored;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(base / "sys/class/usbmisc", ignored)) {
      const std::string name = entry.path().filename().string();
      if (!is_usbtmc_path("/dev/" + name)) continue;
      // The class entry's device is the USB interface; its parent the USB device.
      const fs::path usb = entry.path() / "device" / "..";
      found.push_back(
          {"/dev/" + name, first_line(usb / "manufacturer"), first_line(usb / "product")});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
    });
    return found;
  }

 private:
  int fd_ = -1;
};

}  // namespace

UsbTmcDevice& posix_usbtmc() {
  static PosixUsbTmc device;
  return device;
}

}  // namespace dialwise::platform::posix
