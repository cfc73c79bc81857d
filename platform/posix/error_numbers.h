// How a failed system call reads to the user: errno turned into the program's error
// numbers, for each kind of operation that can fail. One table for all of them.
#pragma once

namespace dialwise::platform::posix {

enum class Operation {
  kOpenPort,    // opening the meter port
  kPortIo,      // reading or writing a byte on the open port
  kCreateFile,  // creating a log file
  kWriteFile,   // writing to a log file
};

int error_number(Operation operation, int error);

}  // namespace dialwise::platform::posix
