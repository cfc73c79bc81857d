// A USB-TMC instrument for tests, behind the platform interface: it answers its
// queries from a table, records every message written, and can make the next read
// time out as a transfer that hangs does.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "platform/services.h"
#include "platform/usbtmc.h"

namespace dialwise::testing {

class FakeUsbTmc final : public platform::UsbTmcDevice {
 public:
  int open(const std::string& path) override {
    std::lock_guard lock(mutex);
    opened.push_back(path);
    return path == "/dev/usbtmc0" ? 0 : kFileNotFound;
  }
  int set_timeout(int ms) override {
    timeout_ms = ms;
    return 0;
  }
  int write_message(std::string_view bytes) override {
    std::lock_guard lock(mutex);
    written.emplace_back(bytes);
    std::string command(bytes);
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) {
      command.pop_back();
    }
    pending = replies.count(command) != 0 ? replies[command] : "";
    return 0;
  }
  int read_message(std::string& into) override {
    std::lock_guard lock(mutex);
    if (stuck) {
      stuck = false;
      return platform::kUsbTmcTimedOut;
    }
    into += pending;
    pending.clear();
    return 0;
  }
  int clear() override {
    std::lock_guard lock(mutex);
    ++clears;
    return 0;
  }
  void close() override {}
  std::vector<platform::UsbTmcInstrument> instruments() override {
    return {{"/dev/usbtmc0", "Keysight Technologies", "34461A"}};
  }

  std::mutex mutex;
  std::map<std::string, std::string> replies = {
      {"*IDN?", "Keysight Technologies,34461A,MY53207896,A.02.14\n"},
      {"CONF?", "\"VOLT +1.000000E+01,+3.000000E-06\"\n"},
      {"FETC?", "+1.50000000E+00\n"},
      {"READ?", "+1.50000000E+00\n"},
  };
  std::vector<std::string> opened;
  std::vector<std::string> written;
  std::string pending;
  bool stuck = false;
  int clears = 0;
  int timeout_ms = 0;
};

// Installs the device among the installed services for the scope.
class ScopedUsbTmc {
 public:
  explicit ScopedUsbTmc(platform::UsbTmcDevice* device) {
    platform::Services services = platform::installed_services();
    services.usbtmc = device;
    platform::install_services(services);
  }
  ~ScopedUsbTmc() {
    platform::Services services = platform::installed_services();
    services.usbtmc = nullptr;
    platform::install_services(services);
  }
  ScopedUsbTmc(const ScopedUsbTmc&) = delete;
  ScopedUsbTmc& operator=(const ScopedUsbTmc&) = delete;
};

}  // namespace dialwise::testing
