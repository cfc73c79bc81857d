// The command line: split once into the word table, then walked for the port name and
// the options. Only the space separates words, and quotes are bytes like any other:
// a quoted path with spaces comes apart, so every shortcut and script written for
// this command line reads the same.
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "app/long_options.h"
#include "base/app_state.h"
#include "base/number_reader.h"
#include "base/program_state.h"
#include "identity/identity.h"
#include "meter/link.h"
#include "platform/services.h"
#include "screen/presentation/extras_view.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/screen.h"

namespace dialwise {
namespace {

constexpr size_t kCommandLineLimit = 1000;  // characters of the command line read
constexpr size_t kWordSlots = 101;          // the first word and 100 more

std::string CMD[kWordSlots];  // the words; CMD[0] is the program as the command line spells it
int16_t CCOUNT = 0;           // index of the last word stored
const StateReset g_reset([] {
  for (std::string& slot : CMD) slot.clear();
  CCOUNT = 0;
});

void fill_word_table() {
  const std::vector<std::string> words = split_command_line(platform::process().command_line());
  for (std::string& slot : CMD) slot.clear();
  for (size_t i = 0; i < words.size(); ++i) CMD[i] = words[i];
  CCOUNT = words.empty() ? 0 : static_cast<int16_t>(words.size() - 1);
}

// Table rows: one header row plus 3 to 110 table rows.
constexpr int16_t kFewestTableRows = 3;
constexpr int16_t kMostTableRows = 110;

void set_web_port(const std::string& word) {
  const int16_t port = find_option_number(word);
  if (port > 0) APP.WEBPORT = port;  // no usable number: the web server stays as it was
}

// The number a port option's word spells in its first run of digits ("-port99999":
// 99999), as the user meant it; nothing when it has no digit. Large ones stay large.
std::optional<long long> spelt_port(const std::string& word) {
  const size_t first = word.find_first_of("0123456789", 2);
  if (first == std::string::npos) return std::nullopt;
  long long value = 0;
  for (size_t i = first; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = std::min(value * 10 + (word[i] - '0'), 1000000000LL);
  }
  return value;
}

// The -port words whose number the rules changed or ignored, as typed, told on standard
// error once the walk has settled the port: the rules stay, the user hears of them.
void tell_port_changes(const std::vector<std::string>& typed_words) {
  for (const std::string& typed : typed_words) {
    const std::optional<long long> spelt = spelt_port(capitalise(typed));
    const std::string why = spelt ? "not a port from 1 to 32767" : "no port number";
    const std::string result = APP.WEBPORT > 0
                                   ? "the web server uses port " + std::to_string(APP.WEBPORT)
                                   : "no web server";
    std::fprintf(stderr, "%s: %s: %s; %s\n", APPNAME().c_str(), typed.c_str(), why.c_str(),
                 result.c_str());
  }
}

// True when the rules read the port word as another number than it spells.
bool port_changed_by_rules(const std::string& word) {
  const std::optional<long long> spelt = spelt_port(word);
  const int16_t read = find_option_number(word);
  return !spelt || read <= 0 || *spelt != read;
}

// A word that is a path the system has, where ports are device paths: a slash in it,
// and something there (a link counts as what it points at).
bool names_a_path(const std::string& typed) {
  platform::SerialDevices& devices = platform::serial_devices();
  if (devices.naming() != platform::PortNaming::kDevicePaths) return false;
  if (typed.empty() || typed[0] == '-' || typed.find('/') == std::string::npos) return false;
  return devices.describe(typed).access != platform::DeviceAccess::kMissing;
}

void ignore_option(const std::string&) {}

void switch_logging_off(const std::string&) { APP.LOGGING = kFalse; }

void set_table_rows(const std::string& word) {
  const int16_t rows = find_option_number(word);
  if (rows < kFewestTableRows) {
    APP.ROWS = kFewestTableRows + 1;
  } else if (rows > kMostTableRows) {
    APP.ROWS = kMostTableRows + 1;
  } else {
    APP.ROWS = static_cast<int16_t>(rows + 1);
  }
}

// The graphic window starts with its statistics line or its trend band shown.
void show_statistics(const std::string&) { extras_view().statistics = true; }
void show_trend(const std::string&) { extras_view().trend = true; }

// Only the letter after "-" or "/" counts: -port8080, /P8080 and -p8080 are one option.
struct OptionLetter {
  char letter;
  void (*apply)(const std::string& capitalised_word);
};
constexpr OptionLetter kOptions[] = {
    {'P', set_web_port},        // web server port
    {'D', ignore_option},       // accepted and ignored
    {'N', switch_logging_off},  // no reading log, no CSV file
    {'R', set_table_rows},      // table mode with its row count
    {'S', show_statistics},     // statistics line shown from the start
    {'T', show_trend},          // trend band shown from the start
};

const OptionLetter* find_option(char letter) {
  for (const OptionLetter& option : kOptions) {
    if (option.letter == letter) return &option;
  }
  return nullptr;
}

bool starts_with(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

constexpr int kUsageForeground = kWhite;
constexpr int kUsageBackground = kBlack;
constexpr int kUsageRow = 4;

void show_usage() {
  Screen& s = screen();
  s.color(kUsageForeground, kUsageBackground);
  s.locate(kUsageRow, 1, false);
  for (const std::string& line : usage_lines()) s.print(line, true);
  s.wait_key();
}

}  // namespace

std::vector<std::string> usage_lines() {
  const std::string lines[] = {
      " Usage: " + APPNAME() + " com# [-port##] [-nolog] [-rows#]",
      "         com#    = Serial port the Fluke is connected to",
      "         -port## = Enable webserver on port ##",
      "         -nolog  = Do not log to file",
      "         -rows#  = Number of rows view in table-mode",
      "         -s      = Show statistics (key S)",
      "         -t      = Show the trend (key T)",
  };
  return {std::begin(lines), std::end(lines)};
}

std::vector<std::string> split_command_line(std::string_view command_line) {
  const std::string_view text = command_line.substr(0, kCommandLineLimit);
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size() && words.size() < kWordSlots) {
    const size_t space = text.find(' ', start);
    const size_t end = space == std::string_view::npos ? text.size() : space;
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string capitalise(std::string_view word) {
  std::string result(word);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string GETCOMMAND(int16_t n) {
  // An empty command line leaves CMD(0) empty, and the next call looks again.
  if (CMD[0].empty()) fill_word_table();
  if (n < 0) return std::to_string(CCOUNT);
  if (n > CCOUNT) return {};
  return CMD[n];
}

int word_count() {
  const std::string count = GETCOMMAND(-1);
  int value = 0;
  std::from_chars(count.data(), count.data() + count.size(), value);
  return value;
}

int16_t GETPARAMS() {
  int16_t result = kFalse;
  APP.LOGGING = kTrue;  // logging stays on unless an option switches it off
  const int count = word_count();
  std::vector<std::string> changed_ports;
  for (int i = 1; i <= count; ++i) {
    const std::string typed = GETCOMMAND(static_cast<int16_t>(i));
    // --find and the like are not part of the walk, nor the file of --capture FILE.
    if (const std::optional<LongOption> option = long_option(typed)) {
      if (long_option_takes_value(*option)) ++i;
      continue;
    }
    const std::string word = capitalise(typed);
    // On Linux a device path names the port directly, exactly as typed; without this
    // rule "/dev/..." would read as the ignored option D.
    if (starts_with(typed, "/dev/")) {
      APP.PORT = typed;
      result = kTrue;
    } else if (is_port_url(typed)) {
      APP.PORT = typed;  // a host name or a file name keeps its case
      result = kTrue;
    } else if (starts_with(word, "COM")) {
      APP.PORT = word;  // the last port word counts
      result = kTrue;
    } else if (names_a_path(typed)) {
      // Any other path that is there names the port as typed: a link to the device
      // (meter-sim's --link, a udev name), or a file or folder, whose opening then
      // says it is no device instead of the usage text.
      APP.PORT = typed;
      result = kTrue;
    } else if (word[0] == '-' || word[0] == '/') {
      const OptionLetter* option = find_option(word.size() > 1 ? word[1] : '\0');
      if (option == nullptr) {
        // An unknown option ends the walk: the rest is ignored. A long one is a typing
        // slip the user hears of.
        if (starts_with(typed, "--")) {
          std::fprintf(stderr, "%s: unknown option %s: it and the words after it are ignored\n",
                       APPNAME().c_str(), typed.c_str());
        }
        break;
      }
      option->apply(word);
      if (option->letter == 'P' && port_changed_by_rules(word)) changed_ports.push_back(typed);
    }
  }
  tell_port_changes(changed_ports);
  // With --find and no port named, the port is looked for when the meter is connected.
  if (APP.PORT.empty() && long_option_given(LongOption::kFind)) return kTrue;
  if (APP.PORT.empty()) show_usage();
  return result;
}

}  // namespace dialwise
