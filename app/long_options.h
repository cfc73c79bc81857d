// The words with two leading dashes (--help, --version, --list-ports, --find). They
// are additions: the walk over the option letters steps over them, so no other word
// changes its meaning, and they count wherever they stand on the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dialwise {

enum class LongOption {
  kHelp,              // the usage and the long options on standard output
  kVersion,           // "dialwise 25.10.22.5" on standard output
  kListPorts,         // the serial ports that could hold a meter, on standard output
  kFind,              // no port named: the first port where the meter answers
  kCapture,           // --capture FILE: every byte on the meter's link written to FILE
  kMeter,             // --meter=KIND: fluke45, scpi or a SCPI model's name; no detection
  kRate,              // --rate=N: a polled meter's readings a second at most
  kMqtt,              // --mqtt URL: the readings published to an MQTT broker
  kMqttCa,            // --mqtt-ca FILE: the CA certificates for mqtts://
  kMqttPasswordFile,  // --mqtt-password-file FILE: the broker's user name and password
  kLow,               // --low=VALUE: the low limit of the primary reading
  kHigh,              // --high=VALUE: its high limit
  kQuiet,             // no bell when the reading leaves its limits
  kOnAlarm,           // --on-alarm PROGRAM: started when the reading leaves its limits
  kScale,             // --scale=GAIN,OFFSET,UNIT: the primary reading scaled into UNIT
  kFullscreen,        // the window starts full screen
  kOnTop,             // the window stays above the others
};

// The long option a word is, spelled exactly ("--help"), or for an option written
// with its value joined by "=" ("--low=3m"), beginning with its name and "="; nothing
// for any other word, including an unknown "--word", which keeps its old meaning (it
// ends the walk).
std::optional<LongOption> long_option(std::string_view word);

// Whether the option takes the word after it as its value (--capture FILE): that word
// is the option's, not a port or an option of its own.
bool long_option_takes_value(LongOption option);

// The value of the first such option on the command line: the word after it, or empty
// text when it is the last word; nothing when the option is not given. An option
// written with "=" (--meter=scpi) has the text after the "=" as its value.
std::optional<std::string> long_option_value(LongOption option);

// Whether a word of the command line (after the program's name) is this option.
bool long_option_given(LongOption option);

// The first of --help, --version and --list-ports on the command line, which the
// program answers without a window and then ends.
std::optional<LongOption> first_answering_option();

}  // namespace dialwise
