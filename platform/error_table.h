// The shape of the table that turns a failed system call into the program's error
// numbers: one row per system error code, one column per kind of operation. Each
// platform keeps its own rows (errno on Linux, GetLastError on Windows) as data.
#pragma once

#include <cstdint>
#include <span>

#include "base/errors.h"

namespace dialwise::platform {

enum class Operation {
  kOpenPort,    // opening the meter port
  kPortIo,      // reading or writing a byte on the open port
  kCreateFile,  // creating a log file
  kWriteFile,   // writing to a log file
};

struct ErrorRow {
  int64_t error;  // the system's code
  int open_port;
  int port_io;
  int create_file;
  int write_file;
};

// Short names for the program's numbers, so that a row reads as one line.
namespace error_columns {
inline constexpr int k53 = kFileNotFound;
inline constexpr int k68 = kDeviceUnavailable;
inline constexpr int k70 = kPermissionDenied;
inline constexpr int k75 = kPathFileAccessError;
inline constexpr int k76 = kPathNotFound;
}  // namespace error_columns

// The program's number for the operation that failed with `error`: its row, or
// `other` for a code the table does not list.
int error_number(std::span<const ErrorRow> rows, const ErrorRow& other, Operation operation,
                 int64_t error);

}  // namespace dialwise::platform
