// Parsing the SCPI options: "--name value" or "--name=value", the flag alone.
#include "tools/meter-sim/scpi_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/meter-sim/scpi_sim_models.h"

namespace dialwise::meter_sim {
namespace {

// Strict parse: the whole text must be one finite number. strtod stops at the first character it
// can't use, so the end pointer has to reach the end of the text: "5x" stops after one character
// and gives nullopt. "nan" and "inf" parse completely but fail the isfinite test.
std::optional<double> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // strtod sets errno on a range error such as "1e999" but does not reset it on success, so a
  // value left over from an earlier call would reject a good number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Feeds the --model error message. fluke45 is put in by hand because take_scpi_options accepts it
// separately from the find_sim_model lookup.
std::string model_names() {
  std::string names = "fluke45";
  for (const SimModel& model : sim_models()) names += ", " + std::string(model.name);
  return names;
}

// The value of "--name value" or "--name=value" at words[i]; advances i past it.
// nullopt when the word is not this option; error set when its value is missing.
std::optional<std::string> value_of(const std::string& name, const std::vector<std::string>& words,
                                    size_t& i, std::string& error) {
  const std::string& word = words[i];
  if (word == name) {
    // The result here is an empty string, not nullopt, so the caller's else-if chain stops at this
    // option instead of passing the word on to the rest.
    if (i + 1 >= words.size()) {
      error = name + " needs a value";
      return std::string();
    }
    // The next word is taken whatever it looks like: "--tcp --dial" yields "--dial" as the port,
    // which the caller's number check then refuses.
    return words[++i];
  }
  // The comparison includes the "=", so a longer option that merely starts with this name does not
  // match. "--tcp=" matches with an empty value.
  if (word.compare(0, name.size() + 1, name + "=") == 0) return word.substr(name.size() + 1);
  return std::nullopt;
}

bool seen(const std::vector<std::string>& words, const std::string& name) {
  for (const std::string& word : words) {
    if (word == name || word.compare(0, name.size() + 1, name + "=") == 0) return true;
  }
  return false;
}

}  // namespace

ScpiSplit take_scpi_options(const std::vector<std::string>& arguments) {
  ScpiSplit split;
  ScpiOptions& o = split.options;
  std::string& error = split.error;
  // Stops at the first error, so the options are complete only when the error is empty. A repeated
  // option overrides the earlier one.
  for (size_t i = 0; i < arguments.size() && error.empty(); ++i) {
    if (arguments[i] == "--terminal-mode") {
      o.terminal_mode = true;
    } else if (auto model = value_of("--model", arguments, i, error)) {
      // Cleared first because the loop below appends; a second --model would otherwise be joined
      // to the first.
      o.model.clear();
      for (const char c : *model)
        o.model += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Testing error first keeps the "needs a value" message from being overwritten.
      if (error.empty() && o.model != "fluke45" && !find_sim_model(o.model)) {
        error = "--model wants one of " + model_names() + ", not \"" + *model + "\"";
      }
    } else if (auto port = value_of("--tcp", arguments, i, error)) {
      const std::optional<double> n = number(*port);
      // The test for a missing number comes before any use of *n. Comparing with floor refuses
      // fractions: 80.5 differs from 80, while "5e3" passes as 5000.
      if (error.empty() && (!n || *n < 0 || *n > 65535 || *n != std::floor(*n))) {
        error = "--tcp wants a port from 0 to 65535 (0: any free one), not \"" + *port + "\"";
      }
      if (error.empty()) o.tcp_port = static_cast<int>(*n);
    } else if (auto seconds = value_of("--dial", arguments, i, error)) {
      const std::optional<double> n = number(*seconds);
      // The lower bound also keeps out 0, which in ScpiOptions means the dial never turns.
      if (error.empty() && (!n || *n < 0.01 || *n > 1e6)) {
        error = "--dial wants seconds from 0.01 to 1000000, not \"" + *seconds + "\"";
      }
      if (error.empty()) o.dial_seconds = *n;
    } else if (auto seconds = value_of("--silent-after", arguments, i, error)) {
      const std::optional<double> n = number(*seconds);
      if (error.empty() && (!n || *n < 0.001 || *n > 1e6)) {
        error = "--silent-after wants seconds above 0, not \"" + *seconds + "\"";
      }
      if (error.empty()) o.silent_after = *n;
    } else {
      // Unclaimed words keep their order, so an option of the other parser stays next to its
      // value.
      split.rest.push_back(arguments[i]);
    }
  }
  // Searched in the rest, not in the arguments, so a word already consumed as a value above does
  // not count. The words stay in place for parse_options().
  o.rate_given = seen(split.rest, "--rate");
  o.ident_given = seen(split.rest, "--ident");
  return split;
}

std::string check_scpi_options(const Options& options, const ScpiOptions& scpi) {
  if (!scpi.scpi()) {
    // Tests whether a port was given, not its value, so --tcp 0 is caught too.
    if (scpi.tcp_port) return "--tcp needs a SCPI --model";
    if (scpi.dial_seconds > 0) return "--dial needs a SCPI --model";
    if (scpi.silent_after > 0) return "--silent-after needs a SCPI --model";
    if (scpi.terminal_mode) return "--terminal-mode needs --model 8846a";
    return "";
  }
  // The pointer is used unchecked: this relies on take_scpi_options having verified the name, so
  // call this function only after a split without error.
  const SimModel* model = find_sim_model(scpi.model);
  if (scpi.terminal_mode && !model->has_terminal_mode) return "--terminal-mode needs --model 8846a";
  if (scpi.tcp_port && !options.link.empty()) return "--link names a terminal: not with --tcp";
  // The Fluke 45's own line faults and reading sources mean nothing to a polled meter.
  if (options.source == Source::kFile) return "--file is for the Fluke 45: a SCPI meter is polled";
  if (options.once) return "--once is for the Fluke 45";
  if (options.lf_only) return "--lf-only is for the Fluke 45: a SCPI model has its own line end";
  if (options.no_cr) return "--no-cr is for the Fluke 45";
  // Compares the value, not whether the option was given, so an explicit burst of 1 passes.
  if (options.burst != 1)
    return "--burst is for the Fluke 45: a SCPI meter answers one query at a time";
  return "";
}

// The model names are written out here, unlike in model_names(), so a change to the model table
// needs a matching edit in this text.
std::string scpi_usage_text() {
  return "\n"
         "SCPI meters (polled: they answer queries and send nothing by themselves):\n"
         "  --model NAME         the meter: fluke45 (default), 34401a, 34461a, sdm3055,\n"
         "                       xdm1041, 2000 (Keithley) or 8846a\n"
         "  --tcp PORT           serve on 127.0.0.1:PORT instead of a pseudo-terminal, as\n"
         "                       a LAN meter's raw socket (0: a free port); the first line\n"
         "                       printed is then socket://127.0.0.1:PORT\n"
         "  --dial SECS          turn the meter's dial to its next position every SECS\n"
         "  --silent-after SECS  stop answering after SECS seconds (SIGUSR1 resumes)\n"
         "  --terminal-mode      with 8846a: echo each command and prompt \"3>\" after it\n"
         "  --stdin              with a SCPI model, each line sets the dial: FUNCTION\n"
         "                       [RANGE [VALUE]] (\"VOLT:AC 750 230.1\"), OL, NEXT, SILENT\n"
         "                       or ANSWER\n"
         "  --rate N             readings per second the meter makes at most (default:\n"
         "                       the model's own pace)\n"
         "With a SCPI model --ident, --delay (*IDN? only), --no-answer, --split,\n"
         "--garbage, --noise-before-idn, --hangup-after, --seed, --record, --link and\n"
         "--verbose work as for the Fluke 45. SIGUSR2 turns the dial by one position.\n";
}

}  // namespace dialwise::meter_sim
