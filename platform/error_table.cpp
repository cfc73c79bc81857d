// The lookup in a platform's table of error codes.
#include "platform/error_table.h"

namespace dialwise::platform {
namespace {

int column(const ErrorRow& row, Operation operation) {
  switch (operation) {
    case Operation::kOpenPort:
      return row.open_port;
    case Operation::kPortIo:
      return row.port_io;
    case Operation::kCreateFile:
      return row.create_file;
    case Operation::kWriteFile:
      return row.write_file;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new Operation lacks a case.
  return kDeviceUnavailable;
}

}  // namespace

// Scans in order, so the first row wins if a code is listed twice.
int error_number(std::span<const ErrorRow> rows, const ErrorRow& other, Operation operation,
                 int64_t error) {
  for (const ErrorRow& row : rows) {
    if (row.error == error) return column(row, operation);
  }
  return column(other, operation);
}

}  // namespace dialwise::platform
