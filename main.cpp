// dialwise: a desktop monitor for bench digital multimeters. The one place that names
// the operating system's services and the window backend: it installs them and runs
// the program. Windows and Linux differ only in the block below, in which set is named.
#include <memory>
#include <optional>

#include "app/answers.h"
#include "app/program.h"

#ifdef _WIN32
#include "platform/win32/platform_services.h"
#include "screen/win32/message_box_window.h"
#include "screen/win32/window_backend.h"

namespace dialwise {
using SystemBackend = Win32Backend;
// Windows hands the program its command line as one text (GetCommandLineA).
platform::Services system_services(int argc, char** argv) {
  platform::Services services = platform::win32::platform_services(argc, argv);
  platform::win32::install_end_handler();
  platform::use_program_starter(&platform::win32::win32_program_starter());
  return services;
}
// A program started from its icon has no console: it answers in a message box,
// unless its output was redirected to a file or a pipe that takes the text.
struct WindowsAnswers final : AnswerOutput {
  bool show(const std::string& text) override {
    if (!platform::win32::standard_output_connected()) return box.show(text);
    return FirstThatTakesIt(standard_output, box).show(text);
  }
  StandardOutput standard_output;
  WindowlessMessageBoxes boxes;
  MessageBoxOutput box{boxes};
};
std::unique_ptr<AnswerOutput> answer_output() { return std::make_unique<WindowsAnswers>(); }
}  // namespace dialwise
#else
#include "platform/posix/platform_services.h"
#include "screen/x11/window_backend.h"

namespace dialwise {
using SystemBackend = X11Backend;
platform::Services system_services(int argc, char** argv) {
  platform::Services services = platform::posix::platform_services(argc, argv);
  platform::posix::install_end_handler();
  platform::use_program_starter(&platform::posix::posix_program_starter());
  return services;
}
std::unique_ptr<AnswerOutput> answer_output() { return std::make_unique<StandardOutput>(); }
}  // namespace dialwise
#endif

int main(int argc, char** argv) {
  using namespace dialwise;
  platform::install_services(system_services(argc, argv));
  // --help, --version and --list-ports are answered before any window exists.
  if (const std::optional<int> exit_code = answer_command_line(*answer_output())) {
    return *exit_code;
  }
  SystemBackend backend;
  return main_program(backend);
}
