// How a failed Windows call reads to the user: GetLastError's code turned into the
// program's error numbers, for each kind of operation that can fail
// (platform/error_table.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/error_table.h"

namespace dialwise::platform::win32 {

int error_number(Operation operation, uint32_t last_error);

// The system's own text for an error code (GetLastError's or WSAGetLastError's), on
// one line and without its full stop: "There is not enough space on the disk".
std::string system_words(uint32_t error);

}  // namespace dialwise::platform::win32
