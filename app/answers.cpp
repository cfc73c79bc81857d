// The answers of --help, --version and --list-ports, and standard output as the
// place they go.
#include "app/answers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/long_options.h"
#include "app/port_list.h"
#include "base/product.h"
#include "identity/identity.h"
#include "meter/meter_kind.h"
#include "platform/services.h"

namespace dialwise {
namespace {

// After the usage screen's lines: the long options, then notes on the ports.
constexpr const char* kMoreHelp[] = {
    "    or: {} --find [-port##] [-nolog] [-rows#]",
    "         --find       = Use the first serial port where a {meter} answers",
    "         --capture FILE = Write every byte to and from the meter to FILE",
    "         --meter=KIND = Skip telling meters apart: fluke45, scpi or a model",
    "                        (34401a 34461a dm3058 dm3068 sdm3045x sdm3055",
    "                        sdm3065x xdm1041 xdm2041 8846a 2000 dmm6500 gdm8341)",
    "         --rate=N     = A polled (SCPI) meter's readings a second, at most N",
    "                        (0.01 to 1000; 20 unless given)",
    "         --mqtt URL   = Publish the readings to the MQTT broker at URL:",
    "                        mqtt://HOST[:PORT], or mqtts:// for TLS with the",
    "                        system's CAs or --mqtt-ca FILE; the user and password",
    "                        from DIALWISE_MQTT_USER and DIALWISE_MQTT_PASSWORD",
    "                        or --mqtt-password-file FILE",
    " At the bench (with a port or --find):",
    "         --low=VALUE  = Alarm below VALUE (4.2, 3m, 12k), in the base unit",
    "         --high=VALUE = Alarm above VALUE; an overload counts as above",
    "         --quiet      = No bell when the reading leaves its limits",
    "         --on-alarm PROGRAM = Start PROGRAM (no shell, no arguments) at each",
    "              crossing, with DIALWISE_ALARM=high|low, DIALWISE_ALARM_VALUE,",
    "              DIALWISE_ALARM_UNIT and DIALWISE_ALARM_TIME in its environment",
    "         --scale=GAIN,OFFSET,UNIT = Show GAIN x reading + OFFSET in UNIT",
    "         --fullscreen = Start full screen (key F11)",
    "         --on-top     = Keep the window above the others",
    " Keys: [ ] low, high limit at the reading, \\ clear both, Z zero, F11 fullscreen",
    "    or: {} --list-ports | --help | --version",
    "         --list-ports = List the serial ports that could hold a meter",
    "         --help       = Show this help and exit",
    "         --version    = Show the version and exit",
    "",
};

// The notes on the ports, as the system names them.
struct PortNotes {
  // help_text compares this with the naming the serial devices report, so an entry's notes appear
  // only on a system that names its ports this way.
  platform::PortNaming naming;
  // Printed as they stand, without passing through with_name, so a "{}" or "{meter}" written here
  // would reach the user unreplaced.
  std::vector<const char*> lines;
};
// At most one entry should match a naming, because help_text prints every entry that does. A
// naming without an entry is no error: the help then ends after the long options.
const PortNotes kPortNotes[] = {
    {platform::PortNaming::kDevicePaths,
     {" com# is COM1 to COM255 or a device path such as /dev/ttyUSB0; COMn is",
      " /dev/ttyS<n-1> unless the environment variable COMn names a device.",
      " --find and --list-ports take the ports in DIALWISE_PORTS (device paths",
      " separated by colons) first, then /dev/ttyS* with a UART, /dev/ttyUSB*",
      " and /dev/ttyACM*. A meter behind a network server is socket://HOST:PORT",
      " or rfc2217://HOST:PORT; replay:FILE plays a capture back.",
      " A LAN meter's SCPI socket is scpi://HOST[:PORT] (port 5025 unless given).",
      " Line settings go after the port: /dev/ttyUSB0?baud=115200&format=8N1",
      " &handshake=dtrdsr (none, rtscts, dtrdsr, xonxoff).",
      " Meters: the Fluke 45 (and meters answering like it), and polled SCPI",
      " meters: HP/Agilent/Keysight 34401A 34461A 34465A, Rigol DM3058/3068,",
      " Siglent SDM3045X/3055/3065X, Owon XDM1041/2041, Fluke 8845A/8846A,",
      " Keithley 2000/DMM6500, GW Instek GDM-8341/8351 and any other SCPI meter.",
      " USB-TMC meters on Linux are /dev/usbtmcN.", " Esc or closing the window ends the program.",
      " Full manual: man dialwise"}},
    {platform::PortNaming::kComNames,
     {" com# is COM1 to COM255, the name Windows gives the port (Device Manager",
      " shows it under Ports). --find and --list-ports take the ports in",
      " DIALWISE_PORTS (names separated by colons) first, then the COM ports",
      " Windows lists. A meter behind a network server is socket://HOST:PORT",
      " or rfc2217://HOST:PORT; replay:FILE plays a capture back.",
      " A LAN meter's SCPI socket is scpi://HOST[:PORT] (port 5025 unless given).",
      " Line settings go after the port: COM3?baud=115200&format=8N1",
      " &handshake=dtrdsr (none, rtscts, dtrdsr, xonxoff).",
      " Meters: the Fluke 45 (and meters answering like it), and polled SCPI",
      " meters: HP/Agilent/Keysight 34401A 34461A 34465A, Rigol DM3058/3068,",
      " Siglent SDM3045X/3055/3065X, Owon XDM1041/2041, Fluke 8845A/8846A,",
      " Keithley 2000/DMM6500, GW Instek GDM-8341/8351 and any other SCPI meter.",
      " USB-TMC meters need VISA on Windows and are not supported there.",
      " Esc or closing the window ends the program."}},
};

// A help line with "{}" standing for the program's name and "{meter}" for the
// meter's.
std::string with_name(std::string line) {
  // Only the first "{}" of a line is replaced, so a help line may hold one at most. A line without
  // the mark passes through unchanged, which lets help_text send every line of kMoreHelp here.
  const size_t mark = line.find("{}");
  if (mark != std::string::npos) line.replace(mark, 2, APPNAME());
  constexpr std::string_view kMeter = "{meter}";
  // Looked up after the program's name has gone in, because that replacement can change the line's
  // length and a position found earlier would then be stale.
  const size_t meter = line.find(kMeter);
  if (meter != std::string::npos) line.replace(meter, kMeter.size(), program_meter_kind().name);
  return line;
}

// Ties an option to the function that builds its text. Holding a function and not a finished
// string means that only the answer asked for is built: --version never lists the ports.
struct Answer {
  LongOption option;
  std::string (*text)();
};
// A new answering option needs a row here. Without one, answer_command_line finds no match and the
// program runs as usual.
constexpr Answer kAnswers[] = {
    {LongOption::kHelp, help_text},
    {LongOption::kVersion, version_text},
    {LongOption::kListPorts, port_list_now},
};

}  // namespace

// Delivered means that the whole text was accepted and flushed, not just buffered. An empty text
// passes the length test, since 0 bytes written equals its size of 0. On false some of the text
// may already be out, and FirstThatTakesIt then hands the full text to its second place.
bool StandardOutput::show(const std::string& text) {
  // Cleared so that an error left over from earlier work is not reported as the cause of this
  // write's failure.
  errno = 0;
  // The tests run in this order and stop at the first failure. A short text can fit in the buffer
  // and fail only at the flush, on a full disk for instance, so the count from fwrite alone proves
  // nothing. ferror also catches an error that an earlier write left on the stream.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                       std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (!written) {
    // Saved at once, because the calls that build and print the message may change errno.
    const int error = errno;
    // With a known cause the message ends like ": No space left on device". With errno still 0
    // both inserts are empty and it ends at "write error".
    std::fprintf(stderr, "%s: write error%s%s\n", APPNAME().c_str(), error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
  }
  return written;
}

bool MessageBoxOutput::show(const std::string& text) {
  box_.show_message(APPNAME(), text);
  // Nothing is checked after the box call, so this place counts as having taken the text and the
  // exit code becomes 0.
  return true;
}

// Joins three parts in a fixed order: the usage screen's lines, the long options, and the notes
// for this system's ports. Every line gets its own line feed here, so the sources hold none.
std::string help_text() {
  std::string text;
  for (const std::string& line : usage_lines()) text += line + "\n";
  // The empty string that ends kMoreHelp becomes a blank line between the options and the port
  // notes.
  for (const char* line : kMoreHelp) text += with_name(line) + "\n";
  const platform::PortNaming naming = platform::serial_devices().naming();
  for (const PortNotes& notes : kPortNotes) {
    if (notes.naming != naming) continue;
    for (const char* line : notes.lines) text += std::string(line) + "\n";
  }
  return text;
}

// Uses the fixed kProgramName, while the help and the error messages take their name from
// APPNAME().
std::string version_text() { return std::string(kProgramName) + " " + GETVERSION() + "\n"; }

// The caller must tell an empty result from 0: empty means go on and start the program, while 0
// and 1 are exit codes to end with.
std::optional<int> answer_command_line(AnswerOutput& output) {
  const std::optional<LongOption> asked = first_answering_option();
  if (!asked) return std::nullopt;
  for (const Answer& answer : kAnswers) {
    // The text is built first and then handed to the output, so a failed delivery turns into exit
    // code 1 whichever answer was asked for.
    if (answer.option == *asked) return output.show(answer.text()) ? 0 : 1;
  }
  // Reached when the option found has no row in kAnswers; it is then treated as if no answer had
  // been asked for.
  return std::nullopt;
}

}  // namespace dialwise
