// Serial devices for tests: the candidates a search finds and what is known about
// each path, set by the test. A path the test never described is missing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/serial_devices.h"

namespace dialwise::testing {

class FakeSerialDevices final : public platform::SerialDevices {
 public:
  std::vector<std::string> candidates() override { return found; }
  platform::PortNaming naming() override { return port_naming; }
  platform::SerialDevice describe(const std::string& path) override {
    described.push_back(path);
    const auto known = devices.find(path);
    if (known != devices.end()) return known->second;
    platform::SerialDevice missing;
    missing.path = path;
    return missing;
  }

  // Adds a device the search finds (after the ones added before) and may be opened.
  platform::SerialDevice& add(const std::string& path) {
    found.push_back(path);
    platform::SerialDevice& device = devices[path];
    device.path = path;
    device.access = platform::DeviceAccess::kMayOpen;
    return device;
  }

  std::vector<std::string> found;                         // what candidates() gives
  std::map<std::string, platform::SerialDevice> devices;  // what describe() knows
  std::vector<std::string> described;                     // every path asked about
  platform::PortNaming port_naming = platform::PortNaming::kDevicePaths;
};

}  // namespace dialwise::testing
