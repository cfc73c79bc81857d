// The answers of --help, --version and --list-ports, and standard output as the
// place they go.
#include "core/app/answers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/app/command_line.h"
#include "core/app/long_options.h"
#include "core/app/port_list.h"
#include "core/base/product.h"
#include "core/identity/identity.h"

namespace dialwise {
namespace {

// After the usage screen's lines: the long options, then notes on the ports.
constexpr const char* kMoreHelp[] = {
    "    or: {} --find [-port##] [-nolog] [-rows#]",
    "         --find       = Use the first serial port where a Fluke answers",
    "    or: {} --list-ports | --help | --version",
    "         --list-ports = List the serial ports that could hold a meter",
    "         --help       = Show this help and exit",
    "         --version    = Show the version and exit",
    "",
    " com# is COM1 to COM255 or a device path such as /dev/ttyUSB0; COMn is",
    " /dev/ttyS<n-1> unless the environment variable COMn names a device.",
    " --find and --list-ports take the ports in DIALWISE_PORTS (device paths",
    " separated by colons) first, then /dev/ttyS* with a UART, /dev/ttyUSB*",
    " and /dev/ttyACM*. Esc or closing the window ends the program.",
    " Full manual: man dialwise",
};

// A help line with "{}" standing for the program's name.
std::string with_name(std::string line) {
  const size_t mark = line.find("{}");
  // Only the first "{}" is replaced; a line without one comes back unchanged.
  if (mark != std::string::npos) line.replace(mark, 2, APPNAME());
  return line;
}

// Pairs an option with the function that builds its text. Holding a function rather than a
// finished string means the ports are listed only when that answer is asked for.
struct Answer {
  LongOption option;
  std::string (*text)();
};
constexpr Answer kAnswers[] = {
    {LongOption::kHelp, help_text},
    {LongOption::kVersion, version_text},
    {LongOption::kListPorts, port_list_now},
};

}  // namespace

// Returns true only when the whole text has left the stdio buffer; otherwise one line goes to
// stderr.
bool StandardOutput::show(const std::string& text) {
  // Cleared first so that an error left by an earlier call is not reported as the reason for this
  // one.
  errno = 0;
  // Output to a file or pipe is buffered, so a full disk may show only at the flush; fwrite's
  // count alone would miss it.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                       std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (!written) {
    // Copied before APPNAME() and fprintf run, since either may change errno. Zero means no reason
    // is known, and the message then ends after "write error".
    const int error = errno;
    std::fprintf(stderr, "%s: write error%s%s\n", APPNAME().c_str(), error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
  }
  return written;
}

std::string help_text() {
  std::string text;
  for (const std::string& line : usage_lines()) text += line + "\n";
  for (const char* line : kMoreHelp) text += with_name(line) + "\n";
  return text;
}

std::string version_text() { return std::string(kProgramName) + " " + GETVERSION() + "\n"; }

// Gives the exit code, 0 when the answer was written and 1 when writing failed, or nullopt when
// nothing was answered.
std::optional<int> answer_command_line(AnswerOutput& output) {
  const std::optional<LongOption> asked = first_answering_option();
  if (!asked) return std::nullopt;
  for (const Answer& answer : kAnswers) {
    if (answer.option == *asked) return output.show(answer.text()) ? 0 : 1;
  }
  // Reached when the option found has no row in kAnswers, so a new answering option needs a row
  // there.
  return std::nullopt;
}

}  // namespace dialwise
