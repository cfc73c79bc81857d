// The program on a window backend: the screen facility and the error box installed,
// the program run, and whatever is still open closed. The exit code is 0, or 1 when
// the program could not run at all.
#include "app/program.h"
#include "identity/error_report.h"
#include "screen/toolkit/screen_facility.h"

namespace dialwise {

int main_program(Backend& backend) {
  ScreenFacility facility(backend);
  use_screen(&facility);
  use_error_box(&backend);
  int exit_code = 0;
  try {
    run_program();
  } catch (const ProgramEnd& end) {
    // Declined at an error box, or the window was closed: end as Esc would.
    exit_code = end.exit_code;
  }
  close_everything();
  use_error_box(nullptr);
  use_screen(nullptr);
  return exit_code;
}

}  // namespace dialwise
