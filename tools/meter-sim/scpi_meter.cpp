// The SCPI meter's side of the conversation. Commands end at CR or LF and are read in
// their short form without regard to case or a leading colon. Output is a queue of
// timed chunks in sending order, so a slow reading or a reply written in pieces never
// overtakes what went before it.
#include "tools/meter-sim/scpi_meter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

#include "tools/meter-sim/readings.h"

namespace dialwise::meter_sim {
namespace {

constexpr char kCtrlC = '\x03';
constexpr int64_t kAnswerMs = 5;  // a query that measures nothing is answered at once
constexpr size_t kLongestCommand = 256;
constexpr size_t kMostErrors = 20;
// The prompt of the 8846A's terminal mode, on a line of its own.
constexpr char kPrompt[] = "3>";

// Long forms the program might send, and the short forms the simulator reads.
struct Alias {
  std::string_view long_form;
  std::string_view short_form;
};
constexpr Alias kAliases[] = {
    {"SYSTEM:REMOTE", "SYST:REM"},
    {"SYSTEM:LOCAL", "SYST:LOC"},
    {"SYSTEM:ERROR?", "SYST:ERR?"},
    {"CONFIGURE?", "CONF?"},
    {"FUNCTION?", "FUNC?"},
    {"FETCH?", "FETC?"},
    {"INITIATE", "INIT"},
    {"SENS:DATA?", "DATA?"},
    {"SENSE:DATA?", "DATA?"},
    {"SENS:FUNC?", "FUNC?"},
    {"SYST:ERR:NEXT?", "SYST:ERR?"},
    {"MEASURE1?", "MEAS1?"},
    {"MEASURE2?", "MEAS2?"},
    {"FORMAT:ELEMENTS READING", "FORM:ELEM READ"},
    {"UNIT:TEMPERATURE?", "UNIT:TEMP?"},
};

std::string normal_form(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  std::string out = text.substr(first, last - first + 1);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!out.empty() && out[0] == ':') out.erase(0, 1);
  for (const Alias& alias : kAliases) {
    if (out == alias.long_form) return std::string(alias.short_form);
  }
  return out;
}

bool is_query(const std::string& word) { return !word.empty() && word.back() == '?'; }

// AC readings (and the frequency counter's) take the model's slow time.
bool slow_function(std::string_view function) {
  return function == "VOLT:AC" || function == "CURR:AC" || function == "FREQ" || function == "PER";
}

// The unit of a function's range, as the Owon writes it in RANGE1? (ohm in UTF-8).
std::string_view range_unit(std::string_view function) {
  if (function.substr(0, 4) == "VOLT" || function == "DIOD") return "V";
  if (function.substr(0, 4) == "CURR") return "A";
  if (function == "RES" || function == "FRES" || function == "CONT") return "\xCE\xA9";
  if (function == "CAP") return "F";
  if (function == "FREQ") return "Hz";
  return "";
}

const std::string_view kCommonFunctions[] = {"VOLT", "VOLT:AC", "CURR", "CURR:AC", "RES",  "FRES",
                                             "FREQ", "PER",     "CAP",  "TEMP",    "CONT", "DIOD"};

}  // namespace

ScpiMeter::ScpiMeter(const SimModel& model, const ScpiMeterSettings& settings, std::mt19937& random)
    : model_(model),
      settings_(settings),
      random_(random),
      answering_(settings.answering),
      position_(model.dial.front()) {}

void ScpiMeter::start(int64_t now) {
  if (!settings_.noise_before_idn) return;
  // Noise, an old reading, an old identification and half a line: none of it may be
  // taken for a reply.
  static const char kNoise[] = "\x00\xff junk\n+1.23456789E+00\nACME,OLD,0,0\n+9.87";
  output_.push_back({now, std::string(kNoise, sizeof kNoise - 1), 0});
}

void ScpiMeter::receive(const std::string& bytes, int64_t now) {
  for (const char byte : bytes) {
    if (byte == kCtrlC && model_.clears_with_ctrl_c) {
      // The port is cleared: the command half typed and all unsent output go.
      command_.clear();
      output_.clear();
      measurement_.reset();
      log.push_back("Ctrl-C: port cleared");
    } else if (byte == '\r' || byte == '\n') {
      if (!command_.empty()) command(command_, now);
      command_.clear();
    } else if (command_.size() < kLongestCommand) {
      command_.push_back(byte);
    }
  }
}

void ScpiMeter::connection_closed() {
  command_.clear();
  output_.clear();
}

std::string ScpiMeter::take_output(int64_t now) {
  std::string out;
  while (!output_.empty() && output_.front().due <= now) {
    out += output_.front().bytes;
    last_begun_reply_ = std::max(last_begun_reply_, output_.front().reply);
    output_.pop_front();
  }
  return out;
}

std::optional<int64_t> ScpiMeter::next_due() const {
  if (output_.empty()) return std::nullopt;
  return output_.front().due;
}

void ScpiMeter::queue(std::string bytes, int64_t due) {
  if (!output_.empty()) due = std::max(due, output_.back().due);
  const int id = ++replies_;
  if (!settings_.split || bytes.size() < 2) {
    output_.push_back({due, std::move(bytes), id});
    return;
  }
  // Two or three pieces, 10 to 60 ms apart; a cut may fall between CR and LF.
  const int pieces = std::uniform_int_distribution<int>(2, 3)(random_);
  std::uniform_int_distribution<size_t> cut_at(1, bytes.size() - 1);
  std::uniform_int_distribution<int> pause(10, 60);
  std::vector<size_t> cuts;
  for (int i = 1; i < pieces; ++i) cuts.push_back(cut_at(random_));
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  size_t from = 0;
  for (size_t cut : cuts) {
    output_.push_back({due, bytes.substr(from, cut - from), id});
    from = cut;
    due += pause(random_);
  }
  output_.push_back({due, bytes.substr(from), id});
}

void ScpiMeter::reply(const std::string& text, int64_t due) {
  const std::string end(model_.line_end);
  std::string bytes;
  if (settings_.garbage && std::uniform_int_distribution<int>(0, 4)(random_) == 0) {
    bytes = junk_line(random_) + end;  // noise on the line just before the reply
  }
  bytes += text + end;
  if (settings_.terminal_mode) bytes += kPrompt + end;
  queue(std::move(bytes), due);
}

void ScpiMeter::say_ok(int64_t now) {
  if (!model_.says_ok) return;
  reply("OK", now + 1);
  // Now and then the Owon says it twice.
  if (std::uniform_int_distribution<int>(0, 3)(random_) == 0) reply("OK", now + 1);
}

void ScpiMeter::error(const std::string& text) {
  if (errors_.size() < kMostErrors) errors_.push_back(text);
  log.push_back("error queued: " + text);
}

bool ScpiMeter::interrupt_pending(int64_t now) {
  bool dropped = false;
  while (!output_.empty() && output_.back().reply > last_begun_reply_ && output_.back().due > now) {
    output_.pop_back();
    dropped = true;
  }
  return dropped;
}

int64_t ScpiMeter::measuring_ms() const {
  int64_t ms = slow_function(position_.function) ? model_.slow_reading_ms : model_.reading_ms;
  if (settings_.rate > 0) ms = std::max<int64_t>(ms, std::llround(1000 / settings_.rate));
  return ms;
}

std::string ScpiMeter::reading_text() {
  if (position_.overload || forced_overload_) return std::string(model_.overload_text);
  double value = position_.level;
  if (exact_value_) {
    value = *exact_value_;
  } else {
    // A few counts of noise in the last digits, as a real input shows.
    const double spread = std::fabs(position_.level) * 2e-6 + position_.range * 1e-7;
    value += std::uniform_real_distribution<double>(-spread, spread)(random_);
  }
  char text[64];
  std::snprintf(text, sizeof text, std::string(model_.number_format).c_str(), value);
  return text;
}

// The function as this model spells it.
std::string ScpiMeter::function_word() const {
  std::string word(position_.function);
  switch (model_.function_form) {
    case FunctionForm::kConfWordOnly:
      if (word == "VOLT" || word == "CURR") word += ":DC";
      break;
    case FunctionForm::kOwonFunc:
      if (const size_t colon = word.find(":AC"); colon != std::string::npos) word[colon] = ' ';
      break;
    case FunctionForm::kConfWithRange:
      break;
  }
  return word;
}

std::string ScpiMeter::conf_reply() const {
  std::string text = "\"" + function_word();
  if (model_.function_form == FunctionForm::kConfWithRange && position_.range > 0) {
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, " %+.6E,%+.6E", position_.range,
                  position_.range * model_.resolution_share);
    text += numbers;
  }
  return text + "\"";
}

std::string ScpiMeter::range_text() const {
  if (position_.range <= 0) return "AUTO";
  struct Prefix {
    double factor;
    const char* text;
  };
  static const Prefix kPrefixes[] = {{1e6, "M"},  {1e3, "k"},  {1, ""},
                                     {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
  for (const Prefix& p : kPrefixes) {
    if (position_.range >= p.factor * 0.999) {
      char text[64];
      std::snprintf(text, sizeof text, "%g %s%s", position_.range / p.factor, p.text,
                    std::string(range_unit(position_.function)).c_str());
      return text;
    }
  }
  return "AUTO";
}

void ScpiMeter::command(const std::string& text, int64_t now) {
  const std::string word = normal_form(text);
  if (word.empty()) return;
  log.push_back("received \"" + text + "\"");
  if (!answering_) return;  // switched off, or stopped answering: says nothing at all
  // A terminal echoes the command, and prompts after its reply or after the command
  // alone when there is none.
  const int replies_before = replies_;
  if (settings_.terminal_mode) queue(text + std::string(model_.line_end), now);
  answer(word, now);
  if (settings_.terminal_mode && replies_ == replies_before + 1) {
    queue(kPrompt + std::string(model_.line_end), now + 1);
  }
}

void ScpiMeter::answer(const std::string& word, int64_t now) {
  if (model_.one_query_at_a_time && interrupt_pending(now)) error("-410,\"Query INTERRUPTED\"");

  const bool query = is_query(word);
  const bool local_ok = word == "*IDN?" || word == "SYST:REM" || word == "SYST:LOC" ||
                        word == "*RST" || word == "*CLS";
  if (model_.needs_remote && !remote_ && !local_ok) {
    error("+550,\"Command not allowed in local\"");
    return;
  }
  const bool owon = model_.function_form == FunctionForm::kOwonFunc;
  const bool triggered = model_.reading_style == ReadingStyle::kTriggered;
  const bool continuous = model_.reading_style == ReadingStyle::kContinuous;

  if (word == "*IDN?") {
    const std::string identity =
        settings_.identity.empty() ? std::string(model_.identity) : settings_.identity;
    reply(identity, now + settings_.identity_delay_ms);
  } else if (word == "SYST:REM" || word == "SYST:LOC") {
    remote_ = word == "SYST:REM";
    say_ok(now);
  } else if (word == "*RST" || word == "*CLS") {
    if (word == "*CLS") errors_.clear();
    say_ok(now);
  } else if (word == "*OPC?") {
    if (!owon) reply("1", now + kAnswerMs);  // the Owon may not answer it
  } else if (word == "SYST:ERR?") {
    if (owon) return;  // no reply at all
    std::string next = "+0,\"No error\"";
    if (!errors_.empty()) {
      next = errors_.front();
      errors_.pop_front();
    }
    reply(next, now + kAnswerMs);
  } else if (word == "CONF?") {
    if (!owon) reply(conf_reply(), now + kAnswerMs);  // the Owon does not answer CONF?
  } else if (word == "FUNC?") {
    reply("\"" + function_word() + "\"", now + kAnswerMs);
  } else if (owon && (word == "RANGE1?" || word == "RANGE?")) {
    reply(range_text(), now + kAnswerMs);
  } else if (!owon && word == "UNIT:TEMP?") {
    reply("C", now + kAnswerMs);
  } else if (triggered && word == "READ?") {
    reply(reading_text(), now + measuring_ms());
  } else if (triggered && word == "INIT") {
    measurement_ = reading_text();
    measurement_ready_ = now + measuring_ms();
  } else if (triggered && word == "FETC?") {
    if (!measurement_) {
      error("-230,\"Data stale\"");
      return;
    }
    reply(*measurement_, std::max(now + kAnswerMs, measurement_ready_));
  } else if (continuous && (word == "DATA?" || word == "FETC?")) {
    reply(reading_text(), now + kAnswerMs);
  } else if (continuous && (word == "READ?" || word == "INIT")) {
    error("-213,\"Init ignored\"");  // it triggers itself continuously
  } else if (continuous && word == "FORM:ELEM READ") {
    // readings carry no units or status: as the simulator sends them anyway
  } else if (owon && (word == "MEAS1?" || word == "MEAS?")) {
    reply(reading_text(), now + measuring_ms());
  } else if (owon && word == "MEAS2?") {
    reply("NONe", now + kAnswerMs);
  } else {
    error("-113,\"Undefined header\"");
    if (!query) say_ok(now);
  }
}

void ScpiMeter::turn_dial() {
  dial_index_ = (dial_index_ + 1) % model_.dial.size();
  position_ = model_.dial[dial_index_];
  forced_overload_ = false;
  exact_value_.reset();
}

std::string ScpiMeter::dial_line(const std::string& line) {
  std::istringstream words(line);
  std::string function;
  if (!(words >> function)) return "";  // an empty line changes nothing
  for (char& c : function) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (function == "NEXT") {
    turn_dial();
  } else if (function == "OL") {
    forced_overload_ = true;
  } else if (function == "SILENT" || function == "ANSWER") {
    answering_ = function == "ANSWER";
  } else {
    const auto known =
        std::find(std::begin(kCommonFunctions), std::end(kCommonFunctions), function);
    if (known == std::end(kCommonFunctions)) {
      return "unknown dial line \"" + line +
             "\": FUNCTION [RANGE [VALUE]], OL, NEXT, SILENT or ANSWER";
    }
    DialPosition position{*known, 0, 0};
    // The level the model's dial has for this function, unless the line gives one.
    for (const DialPosition& p : model_.dial) {
      if (p.function == *known && !p.overload) position = p;
    }
    std::string range_word, value_word;
    words >> range_word >> value_word;
    char* end = nullptr;
    if (!range_word.empty()) {
      position.range = std::strtod(range_word.c_str(), &end);
      if (*end != '\0' || !std::isfinite(position.range) || position.range < 0) {
        return "the range in \"" + line + "\" is not a number of 0 or more";
      }
    }
    std::optional<double> exact;
    if (!value_word.empty()) {
      exact = std::strtod(value_word.c_str(), &end);
      if (*end != '\0' || !std::isfinite(*exact))
        return "the value in \"" + line + "\" is not a number";
    }
    position_ = position;
    position_.overload = false;
    forced_overload_ = false;
    exact_value_ = exact;
  }
  return "";
}

std::string ScpiMeter::describe() const {
  std::string text = model_.function_form == FunctionForm::kOwonFunc
                         ? "\"" + function_word() + "\" " + range_text()
                         : conf_reply();
  if (position_.overload || forced_overload_) text += " (overload)";
  return text;
}

}  // namespace dialwise::meter_sim
