// Reading the function replies of CONF? and FUNC?, and the units and modes of each
// function. The words are tables: a meter's spelling that the program does not know
// yet is one more row.
#include "meter/scpi_function.h"

#include <cctype>
#include <vector>

#include "base/cp437.h"
#include "meter/scpi_number.h"

namespace dialwise::scpi {
namespace {

constexpr char kDegreeByte = static_cast<char>(248);  // the degree sign of code page 437
constexpr char kOhmText[] = {kOhmByte, '\0'};

// The long forms of the SCPI keywords the function replies use, and their short forms.
struct Keyword {
  std::string_view long_form;
  std::string_view short_form;
};

constexpr Keyword kKeywords[] = {
    {"VOLTAGE", "VOLT"},    {"CURRENT", "CURR"}, {"RESISTANCE", "RES"},  {"FRESISTANCE", "FRES"},
    {"FREQUENCY", "FREQ"},  {"PERIOD", "PER"},   {"CAPACITANCE", "CAP"}, {"TEMPERATURE", "TEMP"},
    {"CONTINUITY", "CONT"}, {"DIODE", "DIOD"},   {"RATIO", "RAT"},
};

struct FunctionWord {
  std::string_view word;  // short forms joined by ":"
  Function function;
};

// CONF? and FUNC? of the common SCPI set, the Keithley's "VOLT:DC" and the Owon's
// "VOLT AC" (read as VOLT:AC). The Rigol's own :FUNCtion? words are not confirmed by
// a manual at hand: DCV, ACV, DCI, ACI, 2WR, 4WR, PERI are the likely ones.
constexpr FunctionWord kFunctionWords[] = {
    {"VOLT", Function::kVoltDc},
    {"VOLT:DC", Function::kVoltDc},
    {"VOLT:AC", Function::kVoltAc},
    {"VOLT:RAT", Function::kVoltRatio},
    {"VOLT:DC:RAT", Function::kVoltRatio},
    {"CURR", Function::kCurrentDc},
    {"CURR:DC", Function::kCurrentDc},
    {"CURR:AC", Function::kCurrentAc},
    {"RES", Function::kResistance},
    {"FRES", Function::kResistance4Wire},
    {"FREQ", Function::kFrequency},
    {"VOLT:FREQ", Function::kFrequency},
    {"PER", Function::kPeriod},
    {"VOLT:PER", Function::kPeriod},
    {"CAP", Function::kCapacitance},
    {"TEMP", Function::kTemperature},
    {"CONT", Function::kContinuity},
    {"DIOD", Function::kDiode},
    // Rigol DM3058/DM3068 in its own command set.
    {"DCV", Function::kVoltDc},
    {"ACV", Function::kVoltAc},
    {"DCI", Function::kCurrentDc},
    {"ACI", Function::kCurrentAc},
    {"2WR", Function::kResistance},
    {"4WR", Function::kResistance4Wire},
    {"PERI", Function::kPeriod},
};

struct FunctionRow {
  Function function;
  std::string_view name;     // as CONF? names it
  std::string_view measure;  // the path after MEAS: for this function
  FunctionDisplay display;
};

// Units and modes as the display shows them; the prefixes each unit takes: no kV or
// kA (a meter shows 1000 V as volts), ohms from mΩ to GΩ, hertz from Hz to GHz,
// capacitance from pF to mF; continuity in ohms and the diode's voltage in volts, as
// the meters show them; temperature and ratio as they come.
constexpr FunctionRow kFunctionRows[] = {
    {Function::kUnknown, "", "", {"", "", -12, 9, false}},
    {Function::kVoltDc, "VOLT", "VOLT:DC", {"V", "DC", -9, 0, true}},
    {Function::kVoltAc, "VOLT:AC", "VOLT:AC", {"V", "AC", -9, 0, true}},
    {Function::kVoltRatio, "VOLT:RAT", "VOLT:DC:RAT", {"", "", 0, 0, false}},
    {Function::kCurrentDc, "CURR", "CURR:DC", {"A", "DC", -9, 0, true}},
    {Function::kCurrentAc, "CURR:AC", "CURR:AC", {"A", "AC", -9, 0, true}},
    {Function::kResistance, "RES", "RES", {kOhmText, "", -3, 9, true}},
    {Function::kResistance4Wire, "FRES", "FRES", {kOhmText, "4W", -3, 9, true}},
    {Function::kFrequency, "FREQ", "FREQ", {"Hz", "", 0, 9, false}},
    {Function::kPeriod, "PER", "PER", {"s", "", -9, 0, false}},
    {Function::kCapacitance, "CAP", "CAP", {"F", "", -12, -3, true}},
    {Function::kTemperature, "TEMP", "TEMP", {"", "", 0, 0, false}},  // unit: temperature_unit()
    {Function::kContinuity, "CONT", "CONT", {kOhmText, "", 0, 0, false}},
    {Function::kDiode, "DIOD", "DIOD", {"V", "DC", 0, 0, false}},
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The reply without its line end, blanks and one pair of quotes (double or single).
std::string_view unquoted(std::string_view reply) {
  reply = trimmed(reply);
  if (reply.size() >= 2 && (reply.front() == '"' || reply.front() == '\'') &&
      reply.back() == reply.front()) {
    reply = trimmed(reply.substr(1, reply.size() - 2));
  }
  return reply;
}

std::string short_form(const std::string& keyword) {
  for (const Keyword& k : kKeywords) {
    if (keyword == k.long_form) return std::string(k.short_form);
  }
  return keyword;
}

// Begins a number: a sign, a digit or a point.
bool number_start(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

}  // namespace

FunctionReply parse_function_reply(std::string_view reply) {
  FunctionReply out;
  std::string_view text = unquoted(reply);
  if (!text.empty() && text.front() == ':') text.remove_prefix(1);

  // The function words: letters, digits and ":" up to a blank or comma. After a blank
  // only AC or DC still belongs to them (the Owon's "VOLT AC").
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (start < text.size() && blank(text[start])) ++start;
    size_t end = start;
    while (end < text.size() && !blank(text[end]) && text[end] != ',') ++end;
    std::string_view word = text.substr(start, end - start);
    if (word.empty()) break;
    if (!words.empty()) {
      const std::string mode = upper(word);
      if (mode != "AC" && mode != "DC") break;
    }
    // Each part of a word joined by ":" is its own keyword.
    size_t from = 0;
    while (from <= word.size()) {
      const size_t colon = word.find(':', from);
      const std::string_view part = word.substr(
          from, colon == std::string_view::npos ? std::string_view::npos : colon - from);
      if (!part.empty()) words.push_back(short_form(upper(part)));
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
    i = end;
    if (words.size() > 8) break;  // no function has more parts: the rest is not a function
  }
  for (size_t w = 0; w < words.size(); ++w) out.word += (w ? ":" : "") + words[w];
  for (const FunctionWord& f : kFunctionWords) {
    if (out.word == f.word) out.function = f.function;
  }
  // A temperature names its sensor after TEMP ("TEMP:FRTD"): still a temperature.
  if (out.function == Function::kUnknown && !words.empty() && words[0] == "TEMP") {
    out.function = Function::kTemperature;
  }

  // The numbers: range, then resolution. Other words (DEF, AUTO, a sensor type) are
  // passed over; a number that does not read stops the reading.
  std::vector<double> numbers;
  while (i < text.size() && numbers.size() < 2) {
    while (i < text.size() && (blank(text[i]) || text[i] == ',')) ++i;
    size_t end = i;
    while (end < text.size() && !blank(text[end]) && text[end] != ',') ++end;
    const std::string_view token = text.substr(i, end - i);
    if (!token.empty() && number_start(token.front())) {
      const std::optional<DecimalNumber> number = parse_decimal(token);
      if (!number) break;
      numbers.push_back(number->value);
    }
    i = end;
  }
  if (!numbers.empty()) out.range = numbers[0];
  if (numbers.size() > 1) out.resolution = numbers[1];
  return out;
}

const FunctionDisplay& function_display(Function function) {
  for (const FunctionRow& row : kFunctionRows) {
    if (row.function == function) return row.display;
  }
  return kFunctionRows[0].display;
}

std::string_view function_name(Function function) {
  for (const FunctionRow& row : kFunctionRows) {
    if (row.function == function) return row.name;
  }
  return {};
}

std::string_view measure_path(Function function) {
  for (const FunctionRow& row : kFunctionRows) {
    if (row.function == function) return row.measure;
  }
  return {};
}

std::string temperature_unit(std::string_view reply) {
  const std::string word = upper(unquoted(reply));
  if (word == "F" || word == "FAR" || word == "FAHRENHEIT") return std::string{kDegreeByte, 'F'};
  if (word == "K" || word == "KELVIN") return "K";
  return std::string{kDegreeByte, 'C'};
}

std::optional<double> parse_range_text(std::string_view text) {
  text = unquoted(text);
  size_t end = 0;
  while (end < text.size() && (number_start(text[end]) || text[end] == 'E' || text[end] == 'e')) {
    // An exponent letter belongs to the number only when a digit or sign follows it.
    if ((text[end] == 'E' || text[end] == 'e') &&
        (end + 1 >= text.size() || !number_start(text[end + 1]) || text[end + 1] == '.')) {
      break;
    }
    ++end;
  }
  const std::optional<DecimalNumber> number = parse_decimal(text.substr(0, end));
  if (!number) return std::nullopt;
  std::string_view unit = trimmed(text.substr(end));

  struct Prefix {
    std::string_view text;
    double factor;
  };
  // The micro sign in UTF-8, in code page 437 and in Latin-1, or a plain u.
  static constexpr Prefix kPrefixes[] = {
      {"p", 1e-12},   {"n", 1e-9},    {"\xC2\xB5", 1e-6}, {"\xCE\xBC", 1e-6},
      {"\xE6", 1e-6}, {"\xB5", 1e-6}, {"u", 1e-6},        {"m", 1e-3},
      {"k", 1e3},     {"K", 1e3},     {"M", 1e6},         {"G", 1e9},
  };
  double factor = 1;
  // A prefix only counts when a unit follows it ("m" alone would be metres, not milli).
  for (const Prefix& p : kPrefixes) {
    if (unit.size() > p.text.size() && unit.substr(0, p.text.size()) == p.text) {
      factor = p.factor;
      break;
    }
  }
  return number->value * factor;
}

}  // namespace dialwise::scpi
