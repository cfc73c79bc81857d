// The program on a window backend: the screen facility and the error box installed,
// the program run, and whatever is still open closed. The exit code is always 0.
#include "app/program.h"
#include "identity/error_report.h"
#include "screen/toolkit/screen_facility.h"

namespace dialwise {

int main_program(Backend& backend) {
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
