// How a failed Windows call reads to the user: GetLastError's code turned into the
// program's error numbers, for each kind of operation that can fail
// (platform/error_table.h).
#pragma once

#include <cstdint>

#include "platform/error_table.h"

namespace dialwise::platform::win32 {

int error_number(Operation operation, uint32_t last_error);

}  // namespace dialwise::platform::win32
