// Connecting on a named port, and the search of --find over the candidate ports
// with its reports on standard error and its failure screen.
#include "app/find_meter.h"

#include <algorithm>
#include <cstdio>

#include "app/meter_choice.h"
#include "app/port_list.h"
#include "base/app_state.h"
#include "base/errors.h"
#include "identity/identity.h"
#include "meter/identification.h"
#include "meter/link.h"
#include "meter/port_address.h"
#include "platform/services.h"
#include "screen/toolkit/palette.h"
#include "screen/toolkit/screen.h"

namespace dialwise {
namespace {

// Where the failure screen names the ports tried: rows 9 to 12, columns 3 to 55.
constexpr int kTriedRow = 9;
constexpr int kTriedColumn = 3;
constexpr size_t kTriedWidth = 53;
constexpr size_t kTriedRows = 4;

constexpr char kTriedLead[] = "Tried: ";

// The start screen's width in columns.
constexpr int kStartColumns = 57;

void report(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", APPNAME().c_str(), text.c_str());
}

// The screen's progress, and why no meter identified itself: the error of an open
// that failed, or what else answered.
class ConnectWatch final : public SER::ConnectProgress {
 public:
  explicit ConnectWatch(SER::ConnectProgress& screen) : screen_(screen) {}
  void print(const std::string& text, bool line_end) override { screen_.print(text, line_end); }
  void pause(double seconds) override { screen_.pause(seconds); }
  void open_failed(int error_number) override { open_error = error_number; }
  void not_identified(const std::string& reply) override {
    answered = !reply.empty();
    other_reply = reply;
  }

  int open_error = 0;
  bool answered = false;
  std::string other_reply;

 private:
  SER::ConnectProgress& screen_;
};

// Every port is tried on a start screen as INIT leaves it: yellow on black, empty.
void fresh_start_screen() {
  screen().color(kYellow, kBlack);
  screen().clear();
}

// Words packed into lines of at most `width` characters; a line after the first
// starts with `indent`. A word longer than a line is cut.
std::vector<std::string> pack(const std::vector<std::string>& words, size_t width,
                              const std::string& indent) {
  std::vector<std::string> lines;
  std::string line;
  for (std::string word : words) {
    if (word.size() > width - indent.size())
      word = word.substr(0, width - indent.size() - 3) + "...";
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line = indent;
    }
    if (!line.empty() && line != indent) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> tried_ports_lines(const std::vector<std::string>& tried, size_t width,
                                           size_t rows) {
  if (tried.empty()) return {"No serial port was found to try."};
  const std::string indent(sizeof kTriedLead - 1, ' ');
  // As many ports as fit, the rest counted in a last word.
  for (size_t shown = tried.size();; --shown) {
    std::vector<std::string> words = {"Tried:"};
    words.insert(words.end(), tried.begin(), tried.begin() + static_cast<long>(shown));
    if (shown < tried.size())
      words.push_back("and " + std::to_string(tried.size() - shown) + " more");
    std::vector<std::string> lines = pack(words, width, indent);
    if (lines.size() <= rows || shown == 0) {
      lines.resize(std::min(lines.size(), rows));
      return lines;
    }
  }
}

std::string network_failure(const std::string& port) {
  if (!is_port_url(port_target(port))) return {};
  const std::string failure = meter_wire().failure();
  if (!failure.empty()) return failure;
  return "connected, but no " + std::string(program_meter_kind().name) + " answered";
}

std::vector<std::string> reason_lines(const std::string& reason, size_t width, size_t rows) {
  std::vector<std::string> words;
  for (size_t start = 0; start < reason.size();) {
    const size_t space = std::min(reason.find(' ', start), reason.size());
    if (space > start) words.push_back(reason.substr(start, space - start));
    start = space + 1;
  }
  std::vector<std::string> lines = pack(words, width, "");
  lines.resize(std::min(lines.size(), rows));
  return lines;
}

std::string skip_reason(int open_error, const std::string& port) {
  const std::string network = network_failure(port);
  if (!network.empty()) return network;
  // Line settings after the name that are wrong ("baud wants a whole number ...").
  if (const PortAddress address = parse_port_address(port_target(port)); !address.error.empty()) {
    return address.error;
  }
  // What the system says of the path comes first, in the words of --list-ports: a
  // file or a folder, a path that is not there, a device the user may not open. Both
  // a busy port and a forbidden one fail with "Permission denied"; the access check
  // tells them apart without opening anything.
  const platform::DeviceAccess access = platform::serial_devices().describe(port).access;
  if (access != platform::DeviceAccess::kMayOpen) {
    if (access != platform::DeviceAccess::kMissing || open_error == kFileNotFound) {
      return access_text(access);
    }
  }
  if (open_error == kFileNotFound) return "no such device";
  if (open_error == kPermissionDenied) return "busy: another program has it open";
  return error_text(open_error);
}

namespace {

std::string not_found_reason(const ConnectWatch& watch, const std::string& port) {
  if (watch.open_error != 0) return skip_reason(watch.open_error, port);
  if (std::string network = network_failure(port); !network.empty()) return network;
  const std::string name(program_meter_kind().name);
  const platform::DeviceAccess access = platform::serial_devices().describe(port).access;
  if (access == platform::DeviceAccess::kNotADevice) return access_text(access);
  if (!watch.answered) return "no answer";
  return "not a " + name + " (it answered \"" + watch.other_reply.substr(0, 24) + "\")";
}

}  // namespace

int16_t connect_on(const std::string& port, SER::ConnectProgress& progress) {
  return connect_on(port, progress, named_port_line());
}

int16_t connect_on(const std::string& port, SER::ConnectProgress& progress,
                   const platform::LineSettings& line) {
  // A long port name (a URL) starts further left, so that the progress and its ten
  // dots stay on their row.
  const int room = kStartColumns - static_cast<int>(("Connecting on port " + port + " ").size()) -
                   kIdentifyAttempts + 1;
  screen().locate(5, std::max(1, std::min(15, room)), false);
  APP.TITLE = APPNAME() + " (" + port + " connecting...)";
  screen().title(APP.TITLE);
  return SER::CONNECT_ANY(port, progress, listened_kinds(), line);
}

int16_t connect_on_named(const std::string& port, SER::ConnectProgress& progress,
                         std::string& why) {
  ConnectWatch watch(progress);
  if (connect_on(port, watch) != 0) return kTrue;
  why = not_found_reason(watch, port);
  report(port + ": " + why);
  return kFalse;
}

int16_t find_meter(SER::ConnectProgress& progress) {
  const std::string meter_name(program_meter_kind().name);
  std::vector<std::string> tried;
  const std::vector<platform::LineSettings> lines = find_lines();
  // The first round takes every candidate port at the first kind's line settings.
  // Serial ports that opened but where no meter answered are tried again, one round
  // for each other kind's settings (a network port's line is the far end's).
  std::vector<std::string> again;
  for (const std::string& port : candidate_ports()) {
    if (!tried.empty()) fresh_start_screen();
    tried.push_back(port);
    APP.PORT = port;  // as if the command line had named it
    ConnectWatch watch(progress);
    if (connect_on(port, watch, lines.front()) != 0) return kTrue;
    if (watch.open_error != 0) {
      report(port + ": skipped: " + skip_reason(watch.open_error, port));
    } else if (const std::string network = network_failure(port); !network.empty()) {
      report(port + ": " + network);
    } else {
      report(port + ": no " + meter_name + " answered");
      if (!platform::is_usbtmc_path(port)) again.push_back(port);
    }
  }
  // The later rounds are quiet: each port's outcome was said once, and the title
  // keeps the last port of the first round.
  const std::string title = APP.TITLE;
  for (size_t round = 1; round < lines.size(); ++round) {
    for (const std::string& port : again) {
      fresh_start_screen();
      APP.PORT = port;
      ConnectWatch watch(progress);
      if (connect_on(port, watch, lines[round]) != 0) return kTrue;
    }
  }
  if (APP.TITLE != title) {
    APP.TITLE = title;
    screen().title(APP.TITLE);
  }
  APP.PORT.clear();
  std::string names;
  for (const std::string& port : tried) names += (names.empty() ? "" : ", ") + port;
  report(tried.empty() ? "no serial port found to try (see --list-ports)"
                       : "no " + meter_name + " found on " + names);
  show_meter_not_found("any port", tried_ports_lines(tried, kTriedWidth, kTriedRows));
  return kFalse;
}

void show_meter_not_found(const std::string& where, const std::vector<std::string>& below) {
  screen().color(kYellow, kRed);
  screen().clear();
  // A long port name (a URL) starts further left, so that the line stays on its row.
  const std::string not_found =
      std::string(program_meter_kind().name) + " Not Found on " + where + " !";
  const int room = kStartColumns - static_cast<int>(not_found.size()) + 1;
  screen().locate(5, std::max(1, std::min(15, room)), false);
  screen().print(not_found, true);
  screen().locate(7, 12, false);
  screen().print("Please check port and try again", true);
  int row = kTriedRow;
  for (const std::string& line : below) {
    screen().locate(row++, kTriedColumn, false);
    screen().print(line, false);  // no line break: the last row must not scroll
  }
  screen().beep();
  screen().wait_key();
}

}  // namespace dialwise
