// The set of POSIX services.
#include "platform/posix/platform_services.h"

namespace dialwise::platform::posix {

// Records the arguments first, so the process service can already give its command line and start
// directory when the caller receives the set.
Services platform_services(int argc, char** argv) {
  record_arguments(argc, argv);
  return {&posix_serial_port(), &posix_sockets(),        &posix_files(),   &posix_process(),
          &posix_clock(),       &posix_serial_devices(), &posix_network(), &posix_usbtmc()};
}

}  // namespace dialwise::platform::posix
