// The set of POSIX services.
#include "platform/posix/posix_services.h"

namespace dialwise::platform::posix {

// Stores the command line and start directory through record_arguments, then returns pointers to
// the POSIX services, listed in the order Services takes them.
void record_arguments(int argc, char** argv);  // process.cpp

Services posix_services(int argc, char** argv) {
  record_arguments(argc, argv);
  return {&posix_serial_port(), &posix_sockets(), &posix_files(), &posix_process(),
          &posix_clock(), &posix_serial_devices(), &posix_network()};
}

}  // namespace dialwise::platform::posix
