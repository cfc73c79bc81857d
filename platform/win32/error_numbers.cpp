// The GetLastError table. A port that another program holds answers "access denied",
// which is what the user sees for it; an invalid or unready drive is "Device
// unavailable"; a full disk on write is "Path/File access error", a locked file
// "Permission denied".
#include "platform/win32/error_numbers.h"

#include <windows.h>

#include "base/errors.h"

namespace dialwise::platform::win32 {
namespace {

struct Row {
  uint32_t error;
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
    //  GetLastError             open port  port I/O  create file  write file
    // clang-format off
    {ERROR_FILE_NOT_FOUND,       k53, k68, k53, k75},
    {ERROR_PATH_NOT_FOUND,       k53, k68, k76, k75},
    {ERROR_ACCESS_DENIED,        k70, k70, k70, k70},
    {ERROR_WRITE_PROTECT,        k70, k68, k70, k75},
    {ERROR_SHARING_VIOLATION,    k70, k68, k70, k70},
    {ERROR_LOCK_VIOLATION,       k70, k68, k70, k70},
    {ERROR_NOT_READY,            k68, k68, k68, k75},
    {ERROR_INVALID_DRIVE,        k68, k68, k68, k75},
    {ERROR_DISK_FULL,            k68, k68, k53, k75},
    {ERROR_HANDLE_DISK_FULL,     k68, k68, k53, k75},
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

int error_number(Operation operation, uint32_t last_error) {
  for (const Row& row : kRows) {
    if (row.error == last_error) return column(row, operation);
  }
  return column(kOther, operation);
}

}  // namespace dialwise::platform::win32
