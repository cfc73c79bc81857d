// --meter and --rate, and the line settings that follow from the choice.
#include "app/meter_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/long_options.h"
#include "base/app_state.h"
#include "base/program_state.h"
#include "meter/link.h"
#include "meter/meter_link.h"
#include "meter/port_address.h"
#include "meter/scpi_line_settings.h"
#include "meter/scpi_models.h"

namespace dialwise {
namespace {

// Settles which meter kinds are listened for and which line settings a port is opened with.
// choose_meter reads the options and the port, and leaves its result in g_kinds, scpi_choice() and
// the program's meter kind. listened_kinds, named_port_line and find_lines then read that state,
// so choose_meter has to run before them for the options to count.
constexpr double kLowestRate = 0.01;
constexpr double kHighestRate = 1000;

const MeterKind* const kBoth[] = {&fluke45_kind(), &scpi_kind()};
const MeterKind* const kFlukeOnly[] = {&fluke45_kind()};
const MeterKind* const kScpiOnly[] = {&scpi_kind()};

// Points at one of the three arrays above, none of them empty, so front() is valid wherever it is
// used.
std::span<const MeterKind* const> g_kinds = kBoth;
const StateReset g_reset([] { g_kinds = kBoth; });

// Starts from the SCPI kind's line, so whatever the model's text does not set keeps that default.
platform::LineSettings model_line(const scpi::ScpiModel& model) {
  platform::LineSettings line = scpi_kind().line;
  const std::optional<scpi::LineSettings> parsed = scpi::parse_line_settings(model.line);
  if (!parsed) return line;  // no serial port: the common 9600 8N1
  line.baud = parsed->baud;
  line.data_bits = parsed->data_bits;
  line.parity = parsed->parity == scpi::Parity::kOdd    ? platform::Parity::odd
                : parsed->parity == scpi::Parity::kEven ? platform::Parity::even
                                                        : platform::Parity::none;
  line.stop_bits = parsed->stop_bits;
  switch (parsed->handshake) {
    case scpi::Handshake::kNone:
      line.flow = platform::FlowControl::none;
      break;
    case scpi::Handshake::kXonXoff:
      line.flow = platform::FlowControl::xon_xoff;
      break;
    case scpi::Handshake::kRtsCts:
      line.flow = platform::FlowControl::rts_cts;
      break;
    case scpi::Handshake::kDtrDsr:
      line.flow = platform::FlowControl::dtr_dsr;
      break;
  }
  return line;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string choose_meter() {
  g_kinds = kBoth;
  if (const std::optional<std::string> kind = long_option_value(LongOption::kMeter)) {
    // Only the lookup uses lower case, so "SCPI" works too; the error message quotes the word as
    // typed.
    const std::string name = lower(*kind);
    if (name == "fluke45") {
      g_kinds = kFlukeOnly;
    } else if (name == "scpi") {
      g_kinds = kScpiOnly;
    } else if (const scpi::ScpiModel* model = scpi::find_model(name)) {
      g_kinds = kScpiOnly;
      scpi_choice().model = model;
    } else {
      return "--meter wants one of " + meter_names() + ", not \"" + *kind + "\"";
    }
    set_program_meter_kind(*g_kinds.front());
  }
  // scpi://HOST names a LAN meter's SCPI socket: no Fluke 45 is looked for there.
  if (!long_option_given(LongOption::kMeter) && !APP.PORT.empty() &&
      parse_port_address(port_target(APP.PORT)).kind == PortKind::kScpi) {
    g_kinds = kScpiOnly;
    set_program_meter_kind(scpi_kind());
  }
  if (const std::optional<std::string> rate = long_option_value(LongOption::kRate)) {
    char* end = nullptr;
    const double value = std::strtod(rate->c_str(), &end);
    // The end pointer must reach the end of the text, so "5x" is refused. strtod also accepts
    // "nan", which would pass both range comparisons; isfinite stops it. Both limits are
    // themselves allowed.
    if (rate->empty() || end != rate->c_str() + rate->size() || !std::isfinite(value) ||
        value < kLowestRate || value > kHighestRate) {
      return "--rate wants readings a second from 0.01 to 1000, not \"" + *rate + "\"";
    }
    scpi_choice().rate = value;
  }
  return {};
}

std::span<const MeterKind* const> listened_kinds() { return g_kinds; }

platform::LineSettings named_port_line() {
  // A chosen model goes before the kind's line; with both kinds listened for, front() is the Fluke
  // 45.
  if (scpi_choice().model != nullptr) return model_line(*scpi_choice().model);
  return g_kinds.front()->line;
}

std::vector<platform::LineSettings> find_lines() {
  // A named model leaves a single line to try.
  if (scpi_choice().model != nullptr) return {model_line(*scpi_choice().model)};
  std::vector<platform::LineSettings> lines;
  const auto add = [&](const platform::LineSettings& line) {
    // Keeps the first of equal settings, so models sharing a line cost one try and the order stays
    // kinds first, then the model table.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  };
  for (const MeterKind* kind : g_kinds) add(kind->line);
  // Kinds are compared by address; with --meter=fluke45 the models' lines are left out.
  if (std::find(g_kinds.begin(), g_kinds.end(), &scpi_kind()) != g_kinds.end()) {
    for (const scpi::ScpiModel& model : scpi::scpi_models()) {
      if (!model.line.empty()) add(model_line(model));
    }
  }
  return lines;
}

std::string meter_names() {
  std::string names = "fluke45";
  for (const scpi::ScpiModel& model : scpi::scpi_models()) names += ", " + std::string(model.name);
  return names;
}

}  // namespace dialwise
