// The candidate ports and the text of --list-ports.
#include "app/port_list.h"

#include <algorithm>

#include "meter/link.h"
#include "meter/port_address.h"
#include "platform/services.h"

namespace dialwise {
namespace {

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

// A listed device: its path, stable name, USB adapter and whether the user may open it.
std::string device_line(const platform::SerialDevice& device) {
  std::string line = device.path;
  if (!device.stable_name.empty()) line += "  " + device.stable_name;
  if (!device.usb_id.empty()) line += "  " + usb_text(device);
  line += "  ";
  line += access_text(device.access);
  return line;
}

// What each kind of port URL is, as --list-ports says it.
struct UrlNote {
  PortKind kind;
  const char* text;
};
constexpr UrlNote kUrlNotes[] = {
    {PortKind::kSocket, "network port, raw TCP (not connected to list it)"},
    {PortKind::kRfc2217, "network port, RFC 2217 (not connected to list it)"},
    {PortKind::kScpi, "network meter, SCPI (not connected to list it)"},
    {PortKind::kReplay, "a recorded run, played back"},
};

}  // namespace

const char* access_text(platform::DeviceAccess access) {
  for (const AccessText& entry : kAccessTexts) {
    if (entry.access == access) return entry.text;
  }
  return "";
}

std::string port_url_line(std::string_view url) {
  const PortAddress address = parse_port_address(url);
  std::string line(url);
  if (!address.error.empty()) return line + "  not a usable port: " + address.error;
  for (const UrlNote& note : kUrlNotes) {
    if (note.kind == address.kind) return line + "  " + note.text;
  }
  return line;
}

std::vector<std::string> ports_from_list(std::string_view text) {
  std::vector<std::string> ports;
  for (const std::string& port : split_port_list(text)) add_once(ports, port);
  return ports;
}

std::vector<std::string> candidate_ports() {
  std::vector<std::string> ports =
      ports_from_list(platform::process().environment(kPortsVariable).value_or(""));
  for (const std::string& port : platform::serial_devices().candidates()) add_once(ports, port);
  // USB-TMC instruments after the serial ports.
  if (platform::UsbTmcDevice* device = platform::usbtmc()) {
    for (const platform::UsbTmcInstrument& found : device->instruments()) {
      add_once(ports, found.path);
    }
  }
  return ports;
}

std::string port_list_text(const std::vector<platform::SerialDevice>& devices,
                           platform::PortNaming naming) {
  if (devices.empty()) {
    return "No serial ports found (looked for " + std::string(searched_places(naming)) +
           " and the ports in " + std::string(kPortsVariable) + ").\n";
  }
  std::string text;
  for (const platform::SerialDevice& device : devices) text += device_line(device) + "\n";
  return text;
}

namespace {

// The USB-TMC instruments, one line each: the device and its maker and model.
std::string usbtmc_lines() {
  std::string text;
  if (platform::UsbTmcDevice* device = platform::usbtmc()) {
    for (const platform::UsbTmcInstrument& found : device->instruments()) {
      std::string name = found.manufacturer;
      if (!found.product.empty()) name += (name.empty() ? "" : " ") + found.product;
      text += found.path + "  USB-TMC" + (name.empty() ? "" : "  " + name) + "\n";
    }
  }
  return text;
}

}  // namespace

std::string port_list_now() {
  const std::vector<std::string> ports = candidate_ports();
  const std::string usbtmc = usbtmc_lines();
  if (ports.empty()) return port_list_text({}, platform::serial_devices().naming());
  std::string text;
  for (const std::string& port : ports) {
    if (platform::is_usbtmc_path(port)) continue;  // with the USB-TMC lines below
    // A URL is shown as it is: listing never connects to a server.
    text += (is_port_url(port) ? port_url_line(port)
                               : device_line(platform::serial_devices().describe(port))) +
            "\n";
  }
  return text + usbtmc;
}

}  // namespace dialwise
