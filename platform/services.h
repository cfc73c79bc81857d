// The operating system as the program sees it: one set of services (serial port,
// sockets, the network client, files, process, clock, serial devices), installed once
// before the program runs. main() installs the real ones; tests install fakes. Every
// service is an interface here, so nothing above this layer names an operating system.
#pragma once

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/process.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "platform/sockets.h"
#include "platform/usbtmc.h"

namespace dialwise::platform {

struct Services {
  SerialPort* serial_port = nullptr;
  Sockets* sockets = nullptr;
  Files* files = nullptr;
  Process* process = nullptr;
  Clock* clock = nullptr;
  SerialDevices* serial_devices = nullptr;
  Network* network = nullptr;
  // Optional: where the system has no USB-TMC driver, none.
  UsbTmcDevice* usbtmc = nullptr;
};

// Makes these the program's services. Every member must be set.
void install_services(const Services& services);
// The installed set (all null before install_services).
const Services& installed_services();

// Each service of the installed set. Asking before a set is installed is a fault of
// the program: it says so on standard error and aborts.
SerialPort& serial_port();
Sockets& sockets();
Files& files();
Process& process();
Clock& clock();
SerialDevices& serial_devices();
Network& network();
// The USB-TMC device, or nullptr where the system has none.
UsbTmcDevice* usbtmc();

// Whether the program was asked from outside to end (Process::end_requested); false
// while no process is installed. The one question every waiting loop asks, the
// screen's and a window backend's modal ones alike.
bool end_requested();

}  // namespace dialwise::platform
