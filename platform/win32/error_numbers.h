// How a failed Windows call reads to the user: GetLastError's code turned into the
// program's error numbers, for each kind of operation that can fail. One table for
// all of them.
#pragma once

#include <cstdint>

namespace dialwise::platform::win32 {

enum class Operation {
  kOpenPort,    // opening the meter port
  kPortIo,      // reading or writing a byte on the open port
  kCreateFile,  // creating a log file
  kWriteFile,   // writing to a log file
};

int error_number(Operation operation, uint32_t last_error);

}  // namespace dialwise::platform::win32
