// main(): the real window and screen facility installed, the program run, and
// whatever is still open closed. The exit code is always 0.
#include "core/errors.h"
#include "core/program.h"
#include "platform/process.h"
#include "screen/glut_backend.h"
#include "screen/screen_facility.h"

namespace dialwise {

int main_program(int argc, char** argv) {
  platform::record_arguments(argc, argv);
  platform::install_ending_signals();

  GlutBackend backend;
  ScreenFacility facility(backend);
  use_screen(&facility);
  use_error_box(&backend);
  try {
    run_program();
  } catch (const ProgramEnd&) {
    // Declined at an error box, or the window was closed: end as Esc would.
  }
  close_everything();
  use_error_box(nullptr);
  use_screen(nullptr);
  return 0;
}

}  // namespace dialwise
