// The errno table. A busy port (another program holds it) reads as "Permission
// denied", the same as a port the user may not open; an unplugged adapter (EIO) is
// "Device unavailable"; a full disk on write is "Path/File access error".
#include "platform/posix/error_numbers.h"

#include <cerrno>

namespace dialwise::platform::posix {
namespace {

using namespace error_columns;

constexpr ErrorRow kRows[] = {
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
constexpr ErrorRow kOther = {0, k68, k68, k53, k75};

}  // namespace

int error_number(Operation operation, int error) {
  return platform::error_number(kRows, kOther, operation, error);
}

}  // namespace dialwise::platform::posix
