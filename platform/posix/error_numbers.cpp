// The errno table. A busy port (another program holds it) reads as "Permission
// denied", the same as a port the user may not open; an unplugged adapter (EIO) is
// "Device unavailable"; a full disk on write is "Path/File access error".
#include "platform/posix/error_numbers.h"

#include <cerrno>

#include "base/errors.h"

namespace dialwise::platform::posix {
namespace {

struct Row {
  int error;
  int open_port;
  int port_io;
  int create_file;
  int write_file;
};

constexpr int k53 = kFileNotFound;
constexpr int k68 = kDeviceUnavailable;
constexpr int k70 = kPermissionDenied;
constexpr int k75 = kPathFileAccessError;
constexpr int k76 = kPathNotFound;

constexpr Row kRows[] = {
    //  errno        open port  port I/O  create file  write file
    // clang-format off
    {ENOENT,      k53, k68, k76, k75},
    {ENOTDIR,     k53, k68, k76, k75},
    {EACCES,      k70, k70, k70, k70},
    {EPERM,       k70, k70, k70, k70},
    {EBUSY,       k70, k68, k53, k75},
    {EWOULDBLOCK, k70, k68, k53, k75},  // the port's lock is held
    {EROFS,       k70, k68, k70, k75},
    {ETXTBSY,     k68, k68, k70, k75},
    {ENXIO,       k68, k68, k68, k75},
    {ENODEV,      k68, k68, k68, k75},
    {EIO,         k68, k68, k68, k75},
    // clang-format on
};
constexpr Row kOther = {0, k68, k68, k53, k75};

int column(const Row& row, Operation operation) {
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
  return k68;
}

}  // namespace

int error_number(Operation operation, int error) {
  for (const Row& row : kRows) {
    if (row.error == error) return column(row, operation);
  }
  return column(kOther, operation);
}

}  // namespace dialwise::platform::posix
