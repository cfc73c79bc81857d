// Parsing the simulator's options: "--name value" or "--name=value", flags alone.
#include "tools/meter-sim/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace dialwise::meter_sim {
namespace {

// Turns the argument list into an Options value, or into the first error met, by looking each word
// up in two tables: plain flags, and options that carry a value. parse_options walks the words and
// picks the table entry; the entry's function converts the value and writes it to the Options.
// Numeric values pass through to_number and then store_number's range check, while text values are
// stored as given. An empty error string means success at each level, and the first non-empty one
// ends the parse.
std::optional<double> to_number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // strtod sets errno on a range error but does not clear it on success, so an older error would
  // otherwise be taken for this one.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "20ms" stops after two of its four characters and is refused.
  // The isfinite test matters because strtod accepts "inf" and "nan" without an error, and a NaN
  // would pass the range test in store_number, where both comparisons are false.
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct Flag {
  std::string_view name;
  bool Options::*field;
};

// Matched as whole words, so "--once=1" finds no entry here and ends up as an unknown option. A
// new switch needs only its name and the bool member it sets.
constexpr Flag kFlags[] = {
    // clang-format off
    {"--no-answer", &Options::no_answer}, {"--once", &Options::once},
    {"--garbage", &Options::garbage},     {"--split", &Options::split},
    {"--lf-only", &Options::lf_only},     {"--no-cr", &Options::no_cr},
    {"--noise-before-idn", &Options::noise_before_idn},
    {"--verbose", &Options::verbose},     {"--help", &Options::help},
    // clang-format on
};

// An option with a value: stores it, or returns what is wrong with it.
struct ValueOption {
  // The same name serves both spellings; parse_options adds the "=" itself.
  std::string_view name;
  // Returns an empty string on success, otherwise the message that becomes ParseResult::error.
  std::function<std::string(Options&, const std::string&)> store;
};

// Stores a number within [low, high]; else says what the option wants.
std::string store_number(const std::string& text, double low, double high, double& out,
                         std::string_view name, std::string_view wanted) {
  // Both bounds are included, so a rate of exactly 0.01 passes. On refusal out keeps what the
  // caller put there.
  const std::optional<double> value = to_number(text);
  if (!value || *value < low || *value > high) {
    return std::string(name) + " wants " + std::string(wanted) + ", not \"" + text + "\"";
  }
  out = *value;
  return {};
}

// The std::function members are built at run time, before main, so parse_options must not be
// called from another source file's static initialiser.
const ValueOption kValueOptions[] = {
    // clang-format off
    {"--link", [](Options& o, const std::string& v) { o.link = v; return std::string(); }},
    {"--ident", [](Options& o, const std::string& v) { o.ident = v; return std::string(); }},
    {"--record", [](Options& o, const std::string& v) { o.record = v; return std::string(); }},
    {"--capture", [](Options& o, const std::string& v) { o.capture = v; return std::string(); }},
    {"--delay",
     // clang-format on
     [](Options& o, const std::string& v) {
       double ms = 0;
       std::string error = store_number(v, 0, 60000, ms, "--delay", "milliseconds from 0 to 60000");
       // The fraction is dropped: "2.7" gives 2 ms. After a refusal ms is still 0, so the cast
       // stays in range and the error alone tells the caller to stop.
       o.delay_ms = static_cast<int64_t>(ms);
       return error;
     }},
    {"--rate",
     [](Options& o, const std::string& v) {
       return store_number(v, 0.01, 1000, o.rate, "--rate", "lines per second from 0.01 to 1000");
     }},
    {"--file",
     [](Options& o, const std::string& v) {
       // Naming a file also selects it as the source. Since --stdin sets the same member, the
       // later of the two on the command line wins.
       o.source = Source::kFile;
       o.file = v;
       return std::string();
     }},
    {"--burst",
     [](Options& o, const std::string& v) {
       double n = 1;
       std::string error = store_number(v, 1, 10000, n, "--burst", "a line count from 1 to 10000");
       // The range message goes first; this test only sees values already in range, such as 2.5.
       if (error.empty() && n != std::floor(n)) error = "--burst wants a whole line count";
       o.burst = static_cast<int>(n);
       return error;
     }},
    {"--hangup-after",
     [](Options& o, const std::string& v) {
       // The lower bound keeps out 0, which in Options means never hanging up; that state is
       // reached by leaving the option out.
       return store_number(v, 0.001, 1e6, o.hangup_after, "--hangup-after", "seconds above 0");
     }},
    {"--seed",
     [](Options& o, const std::string& v) {
       double n = 0;
       std::string error =
           store_number(v, 0, 4294967295.0, n, "--seed", "a whole number from 0 to 4294967295");
       if (error.empty() && n != std::floor(n)) error = "--seed wants a whole number";
       // A double holds every 32-bit whole number exactly, so the largest seed, 4294967295,
       // survives the conversion.
       o.seed = static_cast<uint32_t>(n);
       return error;
     }},
};

}  // namespace

// On an error the options hold whatever was stored up to that point, so the caller must look at
// error first. Repeated options are allowed, and the last value stays.
ParseResult parse_options(const std::vector<std::string>& arguments) {
  ParseResult result;
  Options& options = result.options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string word = arguments[i];
    if (word == "-h") word = "--help";
    if (word == "-v") word = "--verbose";
    if (word == "--stdin") {
      options.source = Source::kStdin;
      continue;
    }
    bool known = false;
    for (const Flag& flag : kFlags) {
      if (word == flag.name) {
        options.*flag.field = true;
        known = true;
      }
    }
    if (known) continue;
    for (const ValueOption& option : kValueOptions) {
      std::string value;
      if (word == option.name) {
        if (i + 1 >= arguments.size()) {
          result.error = std::string(option.name) + " needs a value";
          return result;
        }
        // The next word is taken whatever it looks like, so "--rate -1" reaches the range check
        // instead of being read as an option. Advancing i keeps the value from being parsed again.
        value = arguments[++i];
      } else if (word.compare(0, option.name.size() + 1, std::string(option.name) + "=") == 0) {
        value = word.substr(option.name.size() + 1);
      } else {
        continue;
      }
      known = true;
      result.error = option.store(options, value);
      if (!result.error.empty()) return result;
      break;
    }
    if (!known) {
      result.error = "unknown option \"" + word + "\"";
      return result;
    }
  }
  return result;
}

// The defaults quoted here are written out by hand and must be changed together with those in
// Options.
std::string usage_text(const std::string& program) {
  return "Usage: " + program +
         " [OPTION]...\n"
         "A Fluke 45 on a pseudo-terminal. Prints the terminal's device path on the\n"
         "first line of standard output; point the monitor at it (or at --link).\n"
         "\n"
         "The meter answers *IDN? (CR or CR LF, any case) with its identification and\n"
         "\"=>\", accepts FORMAT 2 with \"=>\", answers other commands with \"?>\", and\n"
         "after FORMAT 2 sends reading lines by itself, ended by CR LF.\n"
         "\n"
         "  --link PATH          also make PATH a symbolic link to the device (removed on exit)\n"
         "  --ident TEXT         identification (default \"FLUKE, 45, 0, 1.6 D1.6\")\n"
         "  --delay MS           answer *IDN? after MS milliseconds (default 20)\n"
         "  --no-answer          never answer anything (not a meter)\n"
         "  --rate N             reading lines per second (default 4)\n"
         "  --file PATH          send the lines of PATH, looping (default: built-in cycle\n"
         "                       through every unit and range, one and two displays)\n"
         "  --once               send the file's lines once, then stay quiet\n"
         "  --stdin              send the lines read from standard input\n"
         "  --seed N             seed for values and junk (default: the clock)\n"
         "  --record PATH        also write every byte sent to the monitor to PATH\n"
         "  --capture PATH       write every byte both ways with its time to PATH, in the\n"
         "                       monitor's capture format (one line per read or write)\n"
         "  -v, --verbose        report commands received on standard error\n"
         "  -h, --help           this text\n"
         "\n"
         "Faults:\n"
         "  --garbage            junk bytes and non-reading lines (\"?>\", error texts)\n"
         "                       between readings\n"
         "  --split              write each line in pieces with pauses between them\n"
         "  --lf-only            end lines with LF alone (the monitor then sees no line end)\n"
         "  --no-cr              leave out the CR of every fourth line (two lines run together)\n"
         "  --burst N            send N lines back to back, then pause N/rate seconds\n"
         "  --hangup-after SECS  close the terminal after SECS seconds and exit, as an\n"
         "                       unplugged adapter\n"
         "  --noise-before-idn   leave junk and a stale identification waiting in the port\n"
         "                       before anyone asks\n"
         "\n"
         "SIGINT or SIGTERM ends the simulator cleanly. SIGUSR1 makes a --no-answer\n"
         "device start answering as a meter.\n";
}

}  // namespace dialwise::meter_sim
