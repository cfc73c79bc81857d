// The GetLastError table. A port that another program holds answers "access denied",
// which is what the user sees for it; an invalid or unready drive is "Device
// unavailable"; a full disk on write is "Path/File access error", a locked file
// "Permission denied".
#include "platform/win32/error_numbers.h"

#include <windows.h>

namespace dialwise::platform::win32 {
namespace {

using namespace error_columns;

constexpr ErrorRow kRows[] = {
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
constexpr ErrorRow kOther = {0, k68, k68, k53, k75};

}  // namespace

int error_number(Operation operation, uint32_t last_error) {
  return platform::error_number(kRows, kOther, operation, last_error);
}

}  // namespace dialwise::platform::win32
