// The installed set of services.
#include "platform/services.h"

#include <cstdio>
#include <cstdlib>

namespace dialwise::platform {
namespace {

// Keeps one process-wide copy of the service pointers, which install_services replaces whole. The
// accessors look the pointer up again at each call and own nothing, so the installed objects must
// outlive their use.
Services g_services;

template <typename T>
T& installed(T* service, const char* what) {
  // Checked per service on use: a set with one null member aborts only when that member is asked
  // for.
  if (service == nullptr) {
    std::fprintf(stderr, "dialwise: no %s installed\n", what);
    std::abort();
  }
  return *service;
}

}  // namespace

void install_services(const Services& services) { g_services = services; }
const Services& installed_services() { return g_services; }

SerialPort& serial_port() { return installed(g_services.serial_port, "serial port"); }
Sockets& sockets() { return installed(g_services.sockets, "sockets"); }
Files& files() { return installed(g_services.files, "files"); }
Process& process() { return installed(g_services.process, "process"); }
Clock& clock() { return installed(g_services.clock, "clock"); }
SerialDevices& serial_devices() { return installed(g_services.serial_devices, "serial devices"); }

bool end_requested() {
  // Reads the pointer directly, because process() would abort while none is installed.
  return g_services.process != nullptr && g_services.process->end_requested();
}

Network& network() { return installed(g_services.network, "network"); }

UsbTmcDevice* usbtmc() { return g_services.usbtmc; }

}  // namespace dialwise::platform
