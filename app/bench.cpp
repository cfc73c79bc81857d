// The limits, the zero, the scale and the window's state, and what a crossing does.
#include "app/bench.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "app/long_options.h"
#include "base/app_state.h"
#include "base/cp437.h"
#include "base/program_state.h"
#include "base/si_number.h"
#include "base/time_text.h"
#include "identity/identity.h"
#include "platform/program_starter.h"
#include "platform/services.h"
#include "readings/limits.h"
#include "readings/reading_run.h"
#include "readings/shown_value.h"
#include "screen/presentation/extras_drawing.h"
#include "screen/presentation/reading_display.h"
#include "screen/toolkit/screen.h"

namespace dialwise {
namespace {

// At most one start of the user's program in this time.
constexpr int64_t kOnAlarmSpacingMs = 1000;

// What start_alarm_program remembers between crossings, to space out the starts and to report a
// failure once.
struct AlarmProgram {
  // On the monotonic clock, so a change of the wall clock cannot stretch or cut the spacing. It
  // means nothing until started_once is true.
  int64_t last_start_ms = 0;
  // Needed because 0 is no usable mark for "never": with the clock at 400 ms, 400 - 0 is under
  // 1000 and the first start would be held back.
  bool started_once = false;
  // Keeps a program that cannot start from filling standard error with the same complaint at each
  // crossing.
  bool failure_told = false;
};

BenchOptions g_options;
AlarmProgram g_program;
// Assigning fresh objects brings back the initial values of all their members, so a field added to
// either struct is reset without a change here.
const StateReset g_reset([] {
  g_options = BenchOptions();
  g_program = AlarmProgram();
});

void complain(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", APPNAME().c_str(), text.c_str());
}

// Shared by both limits; `set` picks the setter of the band. A missing option is a success that
// leaves the band alone, and false means a value was given but could not be read. The limit goes
// in with an empty unit, as the command line names none.
bool read_limit(LongOption option, const char* name,
                void (AlarmBand::*set)(double, const std::string&)) {
  const std::optional<std::string> text = long_option_value(option);
  if (!text) return true;
  const std::optional<double> value = read_si_number(*text);
  if (!value) {
    complain(std::string(name) + *text +
             ": not a number (examples: 4.2, -3m, 12k; prefixes p n u m k M G)");
    return false;
  }
  (alarm_band().*set)(*value, "");
  return true;
}

// GAIN,OFFSET,UNIT: two numbers with optional prefixes and a unit of 1 to 8 printable
// characters.
bool read_scale() {
  const std::optional<std::string> text = long_option_value(LongOption::kScale);
  if (!text) return true;
  const size_t first = text->find(',');
  // Searched only when a first comma exists, since npos + 1 wraps to 0 and would search from the
  // start again. For "10,0,A" the commas are at 2 and 4, giving "10", "0" and "A".
  const size_t second = first == std::string::npos ? first : text->find(',', first + 1);
  std::optional<double> gain, offset;
  std::string unit;
  if (second != std::string::npos) {
    gain = read_si_number(std::string_view(*text).substr(0, first));
    offset = read_si_number(std::string_view(*text).substr(first + 1, second - first - 1));
    unit = text->substr(second + 1);
  }
  bool printable = !unit.empty() && unit.size() <= 8;
  // Rejects spaces, control characters and bytes from 0x7F up. Where char is signed, bytes from
  // 0x80 are negative and fail the first comparison instead of the second.
  for (char c : unit) printable = printable && c > ' ' && c < 0x7F;
  // A gain of 0 would show the offset for every reading. With a comma missing, gain and offset are
  // still empty, so that case ends here too.
  if (!gain || !offset || !printable || *gain == 0) {
    complain("--scale=" + *text +
             ": give GAIN,OFFSET,UNIT, for example --scale=10,0,A (GAIN not 0, UNIT 1 to 8 "
             "letters)");
    return false;
  }
  shown_settings().scale = ScaleSetting{*gain, *offset, unit, ""};
  return true;
}

// Gives the shortest text that reads back as the same double, with a point as decimal mark in
// every locale. 64 characters hold any double in this form, so the error code is not looked at.
std::string number_text(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The cast keeps bytes from 0x80 up from turning negative. The ohm sign, 0xEA in code page 437,
// becomes the two bytes CE A9.
std::string utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(c)));
  return out;
}

// Starts the user's program for a crossing, when none runs and the last start is a
// second ago or more. The event is in its environment; nothing of the meter's text
// reaches a command line.
void start_alarm_program(const Reading& reading, const DisplayReading& shown, Alarm alarm) {
  if (g_options.on_alarm.empty()) return;
  platform::ProgramStarter& starter = platform::program_starter();
  // A crossing that comes while the program runs is dropped, not queued, and leaves the spacing as
  // it was.
  if (starter.running()) return;
  const int64_t now = platform::clock().monotonic_ms();
  // After a start at 5000 ms a crossing at 5999 is dropped and one at 6000 starts the program
  // again.
  if (g_program.started_once && now - g_program.last_start_ms < kOnAlarmSpacingMs) return;
  const std::string why = starter.start(
      g_options.on_alarm,
      {{"DIALWISE_ALARM", alarm_name(alarm)},
       {"DIALWISE_ALARM_VALUE", shown.value ? number_text(*shown.value) : std::string("OL")},
       {"DIALWISE_ALARM_UNIT", utf8(shown.base_unit)},
       {"DIALWISE_ALARM_TIME", iso8601_text(reading.arrived_wall)}});
  // Set after a failed start as well, so a program that cannot start is not tried more often than
  // one that can.
  g_program.started_once = true;
  g_program.last_start_ms = now;
  if (!why.empty() && !g_program.failure_told) {
    complain("--on-alarm " + g_options.on_alarm + ": cannot start it: " + why);
    g_program.failure_told = true;
  }
}

std::optional<DisplayReading> shown_primary_number() {
  const DisplayReading shown = shown_display(shown_reading().primary);
  if (!shown.value) return std::nullopt;
  return shown;
}

// APP.ROWS is 0 in the graphic window, which is redrawn; in table mode only the title is
// refreshed.
void redraw_after_change() {
  if (APP.ROWS == 0) {
    SCREENUPDATE(0);
  } else {
    refresh_title();
  }
}

}  // namespace

BenchOptions& bench_options() { return g_options; }

// Stops at the first bad value, so settings read before it stay in place and the caller must heed
// the false.
bool read_bench_options() {
  if (!read_limit(LongOption::kLow, "--low=", &AlarmBand::set_low)) return false;
  if (!read_limit(LongOption::kHigh, "--high=", &AlarmBand::set_high)) return false;
  const std::optional<std::string> low = long_option_value(LongOption::kLow);
  const std::optional<std::string> high = long_option_value(LongOption::kHigh);
  // The low limit was set first, so its absence now means that setting the high one removed it.
  // This test relies on that order and on both options being given.
  if (low && high && !alarm_band().low()) {
    complain("--low=" + *low + " lies above --high=" + *high);
    return false;
  }
  if (!read_scale()) return false;
  g_options.quiet = long_option_given(LongOption::kQuiet);
  g_options.fullscreen = long_option_given(LongOption::kFullscreen);
  g_options.on_top = long_option_given(LongOption::kOnTop);
  if (const std::optional<std::string> program = long_option_value(LongOption::kOnAlarm)) {
    if (program->empty()) {
      complain("--on-alarm needs the name of a program");
      return false;
    }
    g_options.on_alarm = *program;
  }
  return true;
}

// Judges the value as displayed, so limits follow the zero and the scale. judge is called for each
// reading while a limit is set, and its true result triggers the bell and the program.
void follow_alarm(const Reading& reading) {
  AlarmBand& band = alarm_band();
  if (!band.active()) return;
  const DisplayReading shown = shown_display(reading.primary);
  if (!band.judge({shown.value, shown.overload, shown.base_unit}, reading.arrived_ms)) return;
  if (!g_options.quiet) screen().beep();
  start_alarm_program(reading, shown, band.alarm());
}

void set_low_limit_to_shown() {
  const std::optional<DisplayReading> shown = shown_primary_number();
  if (!shown) return;
  // Unlike a limit from the command line, this one carries the unit on show.
  alarm_band().set_low(*shown->value, shown->base_unit);
  redraw_after_change();
}

void set_high_limit_to_shown() {
  const std::optional<DisplayReading> shown = shown_primary_number();
  if (!shown) return;
  alarm_band().set_high(*shown->value, shown->base_unit);
  redraw_after_change();
}

void clear_limits() {
  alarm_band().clear();
  redraw_after_change();
}

void toggle_zero_key() {
  if (APP.ROWS != 0) return;
  // When no zero was taken or cleared, the statistics must survive, so the reset below is skipped.
  if (!toggle_zero(shown_reading().primary)) return;
  // The statistics and the trend of raw and relative values do not mix.
  reading_run().reset();
  SCREENUPDATE(0);
}

void toggle_fullscreen() {
  g_options.fullscreen = !g_options.fullscreen;
  screen().fullscreen(g_options.fullscreen);
}

}  // namespace dialwise
