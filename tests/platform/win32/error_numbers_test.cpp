// GetLastError's codes as the user reads them, for each operation: one table of cases.
#include "platform/win32/error_numbers.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace dialwise::platform::win32 {
namespace {

struct Case {
  DWORD error;
  int open_port;
  int port_io;
  int create_file;
  int write_file;
};

TEST(Win32ErrorNumbers, EachCodeReadsAsItsNumberForEachOperation) {
  const Case cases[] = {
      // path not found 76; access denied, write-protected, sharing or lock violation
      // 70; not ready or invalid drive 68; otherwise 53. On write: full 75, access 70.
      {ERROR_FILE_NOT_FOUND, 53, 68, 53, 75},
      {ERROR_PATH_NOT_FOUND, 53, 68, 76, 75},
      {ERROR_ACCESS_DENIED, 70, 70, 70, 70},
      {ERROR_WRITE_PROTECT, 70, 68, 70, 75},
      {ERROR_SHARING_VIOLATION, 70, 68, 70, 70},
      {ERROR_LOCK_VIOLATION, 70, 68, 70, 70},
      {ERROR_NOT_READY, 68, 68, 68, 75},
      {ERROR_INVALID_DRIVE, 68, 68, 68, 75},
      {ERROR_DISK_FULL, 68, 68, 53, 75},
      {ERROR_HANDLE_DISK_FULL, 68, 68, 53, 75},
      {ERROR_INVALID_NAME, 68, 68, 53, 75},
      {ERROR_GEN_FAILURE, 68, 68, 53, 75},
      {0, 68, 68, 53, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_number(Operation::kOpenPort, c.error), c.open_port) << c.error;
    EXPECT_EQ(error_number(Operation::kPortIo, c.error), c.port_io) << c.error;
    EXPECT_EQ(error_number(Operation::kCreateFile, c.error), c.create_file) << c.error;
    EXPECT_EQ(error_number(Operation::kWriteFile, c.error), c.write_file) << c.error;
  }
}

}  // namespace
}  // namespace dialwise::platform::win32
