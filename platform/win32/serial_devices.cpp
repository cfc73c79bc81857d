// The serial ports of a Windows system, as Windows lists them: the COM names under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (every port a driver has made, on-board or USB),
// in the order of their numbers; a port exists when QueryDosDeviceA knows its name.
// No port is opened, so a port another program holds still reads as one to open.
#include "platform/win32/platform_services.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/port_names.h"

namespace dialwise::platform::win32 {
namespace {

// The COM names the system's serial drivers registered.
std::vector<std::string> registered_ports() {
  std::vector<std::string> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD name_length = sizeof name;
    char value[64];
    DWORD value_length = sizeof value - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, index, name, &name_length, nullptr, &type,
                                      reinterpret_cast<BYTE*>(value), &value_length);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    value[value_length] = '\0';
    const std::string port(value);  // the data may end in its terminator or not
    if (com_port_number(port) && std::find(ports.begin(), ports.end(), port) == ports.end()) {
      ports.push_back(port);
    }
  }
  RegCloseKey(key);
  std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
    return *com_port_number(a) < *com_port_number(b);
  });
  return ports;
}

bool port_exists(const std::string& name) {
  if (!com_port_number(name)) return false;
  char target[1024];
  return QueryDosDeviceA(name.c_str(), target, sizeof target) != 0;
}

class WindowsSerialDevices final : public SerialDevices {
 public:
  std::vector<std::string> candidates() override { return registered_ports(); }

  PortNaming naming() override { return PortNaming::kComNames; }

  SerialDevice describe(const std::string& path) override {
    SerialDevice device;
    device.path = path;
    // Windows keeps no per-user rights on serial ports: a port that is there may be opened.
    device.access = port_exists(path) ? DeviceAccess::kMayOpen : DeviceAccess::kMissing;
    return device;
  }
};

}  // namespace

SerialDevices& win32_serial_devices() {
  static WindowsSerialDevices devices;
  return devices;
}

}  // namespace dialwise::platform::win32
