// The real services of the system the tests are built for, for tests that check a
// layer against the real thing (files on disk) on Linux and on Windows alike.
#pragma once

#include "platform/services.h"
#ifdef _WIN32
#include "platform/win32/platform_services.h"
#else
#include "platform/posix/platform_services.h"
#endif

namespace dialwise::testing {

inline platform::Files& system_files() {
#ifdef _WIN32
  return platform::win32::win32_files();
#else
  return platform::posix::posix_files();
#endif
}

}  // namespace dialwise::testing
