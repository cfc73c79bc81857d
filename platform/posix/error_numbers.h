// How a failed system call reads to the user: errno turned into the program's error
// numbers, for each kind of operation that can fail (platform/error_table.h).
#pragma once

#include "platform/error_table.h"

namespace dialwise::platform::posix {

int error_number(Operation operation, int error);

}  // namespace dialwise::platform::posix
