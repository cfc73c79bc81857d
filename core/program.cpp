// The program's spine: the main program's steps, INIT (start screen, command line,
// meter, logs, the screen of the chosen mode) and MAIN, the polling loop that takes
// one meter line per pass, serves the web page, reads a key and follows resizes.
#include "core/program.h"

#include <string>

#include "core/app_state.h"
#include "core/command_line.h"
#include "core/errors.h"
#include "core/identity.h"
#include "core/rounding.h"
#include "meter/decoding.h"
#include "meter/serial_line.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "screen/layout.h"
#include "screen/reading_display.h"
#include "screen/reading_logs.h"
#include "screen/screen.h"
#include "screen/table_mode.h"
#include "web/web_server.h"

namespace dialwise {
namespace {

constexpr int kColumns = 57;
constexpr char kEsc[] = "\x1b";

bool real_version_facility() { return true; }  // the ELF reader is part of the program
VersionFacilityLoader g_version_facility = real_version_facility;

// A new screen is followed by a wait for the window, a pause and centring.
void settle_new_screen() {
  wait_until_ready();
  screen().sleep(0.1);
  screen().centre();
}

void settle_working_directory() {
  const std::string start = platform::process().start_directory();
  DEVELOPMENT = platform::process().is_regular_file(start + "/internal/c/devcore") ? -1 : 0;
  std::string directory = start;
  if (DEVELOPMENT != 0) {
    // A development tree keeps its logs beside the executable.
    const std::string exe = platform::process().executable_path();
    const size_t slash = exe.rfind('/');
    directory = slash == std::string::npos ? "." : exe.substr(0, slash + 1);
  }
  const int error = platform::process().change_directory(directory);
  if (error != 0) raise_error(error, "changing to the directory " + directory);
}

void show_meter_not_found() {
  screen().color(14, 4);
  screen().clear();
  screen().locate(5, 15, false);
  screen().print("Fluke Not Found on " + APP.PORT + " !", true);
  screen().locate(7, 12, false);
  screen().print("Please check port and try again", true);
  screen().beep();
  screen().wait_key();
}

void start_graphic_screen() {
  const int width = static_cast<int>(round_half_even(0.75 * screen().desktop_width()));
  const int height = static_cast<int>(round_half_even(0.75 * screen().desktop_height()));
  screen().new_surface(width, height);
  settle_new_screen();
  screen().sleep(0.1);
  RESIZE();
}

void start_table_screen() {
  screen().text_grid(kColumns, APP.ROWS);
  settle_new_screen();
  screen().color(7, 0);
  screen().clear();
  // Background 15 shows as light grey: text backgrounds have no bright half.
  screen().color(0, 15);
  screen().locate(1, 1, false);
  screen().print(kTableHeader, false);
  screen().color(7, 0);
  screen().sleep(0.1);
}

// Sleeps until the pass is due; returns when the next one is due.
int64_t pace(int64_t due) {
  const int64_t now = platform::clock().monotonic_ms();
  if (now < due) screen().sleep(static_cast<double>(due - now) / 1000.0);
  return next_pass_due(due, now);
}

}  // namespace

int64_t next_pass_due(int64_t due, int64_t now) {
  constexpr int64_t kPassMs = 50;     // at most 20 passes a second
  constexpr int64_t kMaxLateMs = 32;  // later than this restarts the rhythm
  // A late pass does not cause a burst of catch-up passes.
  const int64_t start = now - due > kMaxLateMs ? now : due;
  return start + kPassMs;
}

void use_version_facility_loader(VersionFacilityLoader loader) {
  g_version_facility = loader ? loader : real_version_facility;
}

int16_t INIT() {
  screen().text_grid(kColumns, 20);
  settle_new_screen();
  screen().text_grid(kColumns, 12);
  settle_new_screen();

  screen().color(14, 0);
  screen().clear();

  APP.TITLE = APPNAME();
  screen().title(APP.TITLE);

  if (GETPARAMS() == 0) return kFalse;

  screen().locate(5, 15, false);
  APP.TITLE += " (" + APP.PORT + " connecting...)";
  screen().title(APP.TITLE);

  if (SER::CONNECT(APP.PORT) == 0) {
    show_meter_not_found();
    return kFalse;
  }

  // The identification begins with a space of its own.
  APP.TITLE = APPNAME() + " (" + APP.PORT + ")" + APP.IDENT;
  if (APP.LOGGING != 0) open_reading_logs();
  if (APP.ROWS == 0) {
    start_graphic_screen();
  } else {
    start_table_screen();
  }
  return kTrue;
}

void MAIN() {
  std::string last_key;
  int64_t due = platform::clock().monotonic_ms();
  while (last_key != kEsc) {
    due = pace(due);
    if (split_reply(SER::RECEIVE())) SCREENUPDATE(-1);
    CHECKWEB();
    last_key = screen().key();
    // Asked on every pass, so each resize is reported once; table mode drops it.
    if (screen().resized() && APP.ROWS == 0) RESIZE();
  }
  close_web_listener();
}

void close_everything() {
  close_web_listener();
  platform::serial_port().close();
  close_reading_logs();
}

void run_program() {
  if (!g_version_facility()) {
    // Without it the program cannot tell its version: say so and end.
    show_error_message(APPNAME(), "Cannot find dynamic library file");
    return;
  }
  screen().icon();
  CRLF = "\r\n";
  settle_working_directory();
  if (INIT() != 0) MAIN();
}

}  // namespace dialwise
