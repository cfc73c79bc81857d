// The set of Windows services, and what has to happen once before any is used.
#include "platform/win32/platform_services.h"

#include "platform/win32/version_reader.h"

namespace dialwise::platform::win32 {

Services platform_services(int argc, char** argv) {
  record_arguments(argc, argv);
  load_version_library("version.dll");
  start_winsock();
  return {&win32_serial_port(), &win32_sockets(),        &win32_files(),  &win32_process(),
          &win32_clock(),       &win32_serial_devices(), &win32_network()};
}

}  // namespace dialwise::platform::win32
