// dialwise: a desktop monitor for bench digital multimeters. The one place that names
// the operating system's services and the window backend: it installs them and runs
// the program. Windows and Linux differ only in the block below, in which set is named.
#include "core/app/program.h"

#ifdef _WIN32
#include "platform/win32/win32_services.h"
#include "screen/win32/win32_backend.h"

namespace dialwise {
using SystemBackend = Win32Backend;
// Windows hands the program its command line as one text (GetCommandLineA).
platform::Services system_services(int, char**) { return platform::win32::win32_services(); }
}  // namespace dialwise
#else
#include "platform/posix/posix_services.h"
#include "screen/glut/glut_backend.h"

namespace dialwise {
using SystemBackend = GlutBackend;
platform::Services system_services(int argc, char** argv) {
  platform::Services services = platform::posix::posix_services(argc, argv);
  platform::posix::install_ending_signals();
  return services;
}
}  // namespace dialwise
#endif

int main(int argc, char** argv) {
  using namespace dialwise;
  platform::install_services(system_services(argc, argv));
  SystemBackend backend;
  return main_program(backend);
}
