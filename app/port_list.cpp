// The candidate ports and the text of --list-ports.
#include "app/port_list.h"

#include <algorithm>

#include "platform/services.h"

namespace dialwise {
namespace {

constexpr char kSeparator = ':';

// What the access check says, as the end of a listed line.
struct AccessText {
  platform::DeviceAccess access;
  const char* text;
};
constexpr AccessText kAccessTexts[] = {
    {platform::DeviceAccess::kMayOpen, "can be opened"},
    {platform::DeviceAccess::kDenied, "permission denied (join the dialout group)"},
    {platform::DeviceAccess::kMissing, "no such device"},
    {platform::DeviceAccess::kNotADevice, "not a device"},
};

// Where the system's own search looks, as the system names its ports.
struct SearchedPlaces {
  platform::PortNaming naming;
  const char* text;
};
constexpr SearchedPlaces kSearchedPlaces[] = {
    {platform::PortNaming::kDevicePaths, "/dev/ttyS* with a UART, /dev/ttyUSB*, /dev/ttyACM*"},
    {platform::PortNaming::kComNames, "the COM ports Windows lists"},
};

const char* searched_places(platform::PortNaming naming) {
  for (const SearchedPlaces& places : kSearchedPlaces) {
    if (places.naming == naming) return places.text;
  }
  return "";
}

void add_once(std::vector<std::string>& ports, const std::string& port) {
  if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
}

std::string usb_text(const platform::SerialDevice& device) {
  std::string text = "USB " + device.usb_id;
  for (const std::string& name : {device.usb_vendor, device.usb_product}) {
    if (!name.empty()) text += " " + name;
  }
  return text;
}

}  // namespace

const char* access_text(platform::DeviceAccess access) {
  for (const AccessText& entry : kAccessTexts) {
    if (entry.access == access) return entry.text;
  }
  return "";
}

std::vector<std::string> ports_from_list(std::string_view text) {
  std::vector<std::string> ports;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(kSeparator, start), text.size());
    if (end > start) add_once(ports, std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return ports;
}

std::vector<std::string> candidate_ports() {
  std::vector<std::string> ports =
      ports_from_list(platform::process().environment(kPortsVariable).value_or(""));
  for (const std::string& port : platform::serial_devices().candidates()) add_once(ports, port);
  return ports;
}

std::string port_list_text(const std::vector<platform::SerialDevice>& devices,
                           platform::PortNaming naming) {
  if (devices.empty()) {
    return "No serial ports found (looked for " + std::string(searched_places(naming)) +
           " and the ports in " + std::string(kPortsVariable) + ").\n";
  }
  std::string text;
  for (const platform::SerialDevice& device : devices) {
    std::string line = device.path;
    if (!device.stable_name.empty()) line += "  " + device.stable_name;
    if (!device.usb_id.empty()) line += "  " + usb_text(device);
    line += "  ";
    line += access_text(device.access);
    text += line + "\n";
  }
  return text;
}

std::string port_list_now() {
  std::vector<platform::SerialDevice> devices;
  for (const std::string& port : candidate_ports()) {
    devices.push_back(platform::serial_devices().describe(port));
  }
  return port_list_text(devices, platform::serial_devices().naming());
}

}  // namespace dialwise
