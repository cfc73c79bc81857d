// dialwise: a desktop monitor for bench digital multimeters. The one place that names
// the operating system's services and the window backend: it installs them and runs
// the program.
#include <optional>

#include "core/app/answers.h"
#include "core/app/program.h"
#include "platform/posix/posix_services.h"
#include "screen/x11/x11_backend.h"

int main(int argc, char** argv) {
  using namespace dialwise;
  platform::install_services(platform::posix::posix_services(argc, argv));
  platform::posix::install_ending_signals();
  // --help, --version and --list-ports are answered before any window exists.
  StandardOutput standard_output;
  if (const std::optional<int> exit_code = answer_command_line(standard_output)) return *exit_code;
  X11Backend backend;
  return main_program(backend);
}
