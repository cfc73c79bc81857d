// The program's spine: the main program's steps, INIT (start screen, command line,
// meter, logs, the screen of the chosen mode) and MAIN, the loop that sleeps in one
// wait until the meter, the window, a web client or a timer has something for it, then
// takes every reading that has come, serves the web page, reads the keys and follows
// resizes.
#include "app/program.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/bench.h"
#include "app/command_line.h"
#include "app/extras_keys.h"
#include "app/find_meter.h"
#include "app/meter_choice.h"
#include "base/app_state.h"
#include "base/rounding.h"
#include "base/title_marks.h"
#include "identity/error_report.h"
#include "identity/identity.h"
#include "app/long_options.h"
#include "app/mqtt_publishing.h"
#include "logs/reading_logs.h"
#include "meter/link.h"
#include "meter/link_capture.h"
#include "meter/meter_link.h"
#include "meter/serial_line.h"
#include "platform/services.h"
#include "readings/limits.h"
#include "readings/reading_history.h"
#include "readings/reading_quality.h"
#include "readings/reading_run.h"
#include "readings/waiting_readings.h"
#include "screen/presentation/extras_view.h"
#include "screen/presentation/layout.h"
#include "screen/presentation/reading_display.h"
#include "screen/presentation/table_mode.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/screen.h"
#include "screen/toolkit/window_rules.h"
#include "web/mqtt_client.h"
#include "web/web_server.h"

namespace dialwise {
namespace {

// A new screen is followed by a wait for the window, a pause and centring.
void settle_new_screen() {
  wait_until_ready();
  screen().sleep(0.1);
  screen().centre();
}

void settle_working_directory() {
  platform::Process& process = platform::process();
  const char separator = process.directory_separator();
  const std::string start = process.start_directory();
  const std::string marker =
      std::string(1, separator) + "internal" + separator + "c" + separator + "devcore";
  DEVELOPMENT = process.is_regular_file(start + marker) ? -1 : 0;
  std::string directory = start;
  if (DEVELOPMENT != 0) {
    // A development tree keeps its logs beside the executable.
    const std::string exe = process.executable_path();
    const size_t slash = exe.rfind(separator);
    directory = slash == std::string::npos ? "." : exe.substr(0, slash + 1);
  }
  const int error = process.change_directory(directory);
  if (error != 0) raise_error(error, "changing to the directory " + directory);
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
  screen().text_grid(kTextColumns, APP.ROWS);
  settle_new_screen();
  screen().color(kLightGrey, kBlack);
  screen().clear();
  // White as a background shows as light grey: text backgrounds have no bright half.
  screen().color(kBlack, kWhite);
  screen().locate(1, 1, false);
  screen().print(kTableHeader, false);
  screen().color(kLightGrey, kBlack);
  screen().sleep(0.1);
}

// How much of the failure screen the reason a network port failed may take.
constexpr size_t kReasonWidth = 53;
constexpr size_t kReasonRows = 4;

// --capture FILE: the link's bytes from the first question to the meter on. A file
// that cannot be made is reported; the program goes on without the capture.
void start_capture() {
  const std::optional<std::string> path = long_option_value(LongOption::kCapture);
  if (!path) return;
  if (path->empty()) {
    raise_error(kBadFileNameOrNumber, "--capture needs the name of a new file");
    return;
  }
  const int error = start_link_capture(*path);
  if (error == kPathFileAccessError) {
    raise_error(error, "Creating the capture file " + *path + " (it exists, and is never emptied)");
  } else if (error != 0) {
    raise_error(error, "Creating the capture file " + *path);
  }
}

// CONNECT prints its progress at the cursor of the start screen.
class ScreenProgress final : public SER::ConnectProgress {
 public:
  void print(const std::string& text, bool line_end) override { screen().print(text, line_end); }
  void pause(double seconds) override { screen().sleep(seconds); }
};

// The link to the meter, as the run and the title see it: down while the port has
// hung up; once the meter is identified again the title names it anew.
void follow_link() {
  MeterLink& link = meter_link();
  if (link.up()) {
    reading_run().link_back();
  } else {
    reading_run().link_lost();
  }
  if (link.take_reconnected()) APP.TITLE = APPNAME() + " (" + APP.PORT + ")" + APP.IDENT;
}

// A new reading becomes the program's current one: APP's texts and the run of readings
// take it, and SCREENUPDATE shows and logs it. A graphic window that has newer
// readings waiting behind this one only logs it: the last of them is drawn.
void take_reading(const Reading& reading, bool newer_waiting) {
  store_reading(reading);
  reading_run().take(reading);
  follow_alarm(reading);
  if (APP.WEBPORT > 0) {
    // The history that /events and /readings.* serve, with the state it came with.
    const ReadingRun& run = reading_run();
    reading_history().add(reading, current_quality(reading.arrived_ms), run, &alarm_band());
  }
  publish_mqtt_reading(platform::clock().monotonic_ms());
  if (newer_waiting && APP.ROWS == 0) {
    if (APP.LOGGING != 0) write_log_records(reading);
    return;
  }
  SCREENUPDATE(-1);
}

// The readings that have come wait while an error box is up: the window keeps its
// picture behind the box, the web keeps answering with the reading before it. Once
// the box is answered they are shown, logged and served in order, each with its own
// arrival. A box raised by one of them (a log that cannot be written) stops the rest
// again until it is answered.
void take_waiting_readings(WaitingReadings& waiting) {
  while (!follow_error_boxes() && !waiting.empty()) {
    const Reading reading = waiting.take();
    take_reading(reading, !waiting.empty());
  }
}

// Every key that waits, in order: Esc ends the loop (the keys behind it stay unread),
// the others act. True for Esc.
bool take_keys(int64_t now_ms) {
  for (std::string key = screen().key(); !key.empty(); key = screen().key()) {
    if (key == kEscKey) return true;
    handle_extras_key(key, now_ms);
  }
  return false;
}

// Sleeps until something is due: the meter's bytes or its reconnection, a web client
// or its time, a key or a resize in the window, the reading turning stale, the key
// help running out. With nothing due it sleeps until one of them wakes it.
void wait_for_work() {
  const int64_t now = platform::clock().monotonic_ms();
  platform::WaitSet work;
  meter_link().add_waits(work, now);
  add_web_waits(work, now);
  add_mqtt_waits(work, now);
  work.due_at(extras_clock_due_ms(now));
  screen().wait(work);
}

}  // namespace

int16_t INIT() {
  screen().text_grid(kTextColumns, 20);
  settle_new_screen();
  screen().text_grid(kTextColumns, 12);
  settle_new_screen();

  screen().color(kYellow, kBlack);
  screen().clear();

  APP.TITLE = APPNAME();
  screen().title(APP.TITLE);

  if (GETPARAMS() == 0) return kFalse;
  if (!read_bench_options()) return kFalse;
  // --meter and --rate: a wrong one is said on standard error and ends the start.
  if (const std::string wrong = choose_meter(); !wrong.empty()) {
    std::fprintf(stderr, "%s: %s\n", APPNAME().c_str(), wrong.c_str());
    return kFalse;
  }
  start_capture();

  ScreenProgress progress;
  if (APP.PORT.empty()) {
    // --find: the first candidate port where a Fluke answers becomes APP.PORT.
    if (find_meter(progress) == 0) return kFalse;
  } else if (std::string why; connect_on_named(APP.PORT, progress, why) == 0) {
    // The reason below the screen's own lines, as --find would say it: for a network
    // port a refused connection, a silent host or refused line settings.
    show_meter_not_found(APP.PORT, reason_lines("Why: " + why, kReasonWidth, kReasonRows));
    return kFalse;
  }

  // The identification begins with a space of its own.
  APP.TITLE = APPNAME() + " (" + APP.PORT + ")" + APP.IDENT;
  if (APP.LOGGING != 0) open_reading_logs();
  start_mqtt_publishing(platform::clock().monotonic_ms());
  if (APP.ROWS == 0) {
    start_graphic_screen();
  } else {
    start_table_screen();
  }
  if (bench_options().on_top) screen().on_top(true);
  if (bench_options().fullscreen) screen().fullscreen(true);
  return kTrue;
}

void MAIN() {
  platform::Clock& clock = platform::clock();
  reading_run().start(clock.monotonic_ms());
  WaitingReadings waiting;
  for (;;) {
    // Every line that has come, in order, each with its own arrival: a meter faster
    // than a pass never builds a backlog, and an error box never stops the reading.
    for (const Reading& reading : meter_link().take_readings(clock.monotonic_ms())) {
      waiting.push(reading);
      reading_run().hear(reading.arrived_ms);
    }
    take_waiting_readings(waiting);
    follow_link();
    const std::string marks = title_marks_text();
    CHECKWEB();
    follow_mqtt(clock.monotonic_ms());
    if (title_marks_text() != marks) refresh_title();
    const bool esc = take_keys(clock.monotonic_ms());
    // Asked on every pass, so each resize is reported once; table mode drops it.
    if (screen().resized() && APP.ROWS == 0) RESIZE();
    if (esc) break;  // the pass is over
    follow_extras_clock(clock.monotonic_ms());
    wait_for_work();
  }
  close_web_listener();
  stop_mqtt();
}

void close_everything() {
  close_web_listener();
  meter_link().give_back_panel();
  stop_mqtt();
  meter_wire().close();
  stop_link_capture();
  close_reading_logs();
}

void run_program() {
  if (!platform::process().version_facility_loaded()) {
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
