// The SCPI meter's replies: any bytes as an *IDN? reply, a reading reply shown under
// any model and function, and a line settings text. No crash; an identification has
// a maker and a model; the model row matched is one whose patterns match; a shown
// value fits its column, is its reply rounded to the decimals shown, and carries a
// prefix and unit that read back; line settings write back to themselves.
// The first byte picks the model, the function and the column width.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "meter/scpi_line_settings.h"
#include "meter/scpi_models.h"
#include "meter/scpi_reading.h"

using namespace dialwise::scpi;

namespace {

constexpr Function kFunctions[] = {
    Function::kUnknown,    Function::kVoltDc,    Function::kVoltAc,      Function::kVoltRatio,
    Function::kCurrentDc,  Function::kCurrentAc, Function::kResistance,  Function::kResistance4Wire,
    Function::kFrequency,  Function::kPeriod,    Function::kCapacitance, Function::kTemperature,
    Function::kContinuity, Function::kDiode,
};

struct PrefixPower {
  const char* text;
  int power;
};
constexpr PrefixPower kPrefixes[] = {{"p", -12}, {"n", -9}, {"\xE6", -6}, {"m", -3},
                                     {"", 0},    {"k", 3},  {"M", 6},     {"G", 9}};

void check_identity(const std::string& reply) {
  const std::optional<Identity> id = parse_identity(reply);
  const ScpiModel& row = match_model(id ? *id : Identity{});
  if (!id) return;
  FUZZ_CHECK(!id->maker.empty() && !id->model.empty());
  FUZZ_CHECK(id->field_count >= 3);
  for (const std::string* field : {&id->maker, &id->model, &id->serial, &id->firmware}) {
    FUZZ_CHECK(field->find_first_of("\r\n,") == std::string::npos);
    FUZZ_CHECK(field->empty() || (field->front() != ' ' && field->back() != ' '));
  }
  FUZZ_CHECK(row.generic || (pattern_matches(row.maker_pattern, id->maker) &&
                             pattern_matches(row.model_pattern, id->model)));
}

void check_display(const std::string& reply, const ScpiModel& model, Function function,
                   size_t width, const std::optional<double>& range) {
  const ReadingReply read = parse_reading_reply(reply, model.overload);
  FUZZ_CHECK(read.error.empty() == (read.kind != ReplyKind::kNotANumber));
  FunctionReply conf{function, std::string(function_name(function)), range, std::nullopt};
  const ScpiDisplay shown = display_reading(read, {conf, model.display_digits}, width);
  if (!shown.present) {
    FUZZ_CHECK(read.kind == ReplyKind::kDisplayOff || read.kind == ReplyKind::kNotANumber);
    FUZZ_CHECK(shown == ScpiDisplay{});
    return;
  }
  FUZZ_CHECK(shown.unit == shown.prefix + shown.base_unit);
  if (shown.overload) {
    FUZZ_CHECK(shown.value == "+OL" || shown.value == "-OL");
    FUZZ_CHECK(!shown.number && shown.prefix.empty());
    return;
  }
  // A sign, digits, at most one point, within the column.
  FUZZ_CHECK(shown.value.size() <= std::max<size_t>(width, 3));
  FUZZ_CHECK(shown.value[0] == (read.number.negative ? '-' : '+'));
  const std::optional<DecimalNumber> text = parse_decimal(shown.value);
  FUZZ_CHECK(text.has_value());
  const size_t point = shown.value.find('.');
  const int decimals = point == std::string::npos ? 0 : int(shown.value.size() - point - 1);
  const PrefixPower* prefix = nullptr;
  for (const PrefixPower& p : kPrefixes) {
    if (shown.prefix == p.text) prefix = &p;
  }
  FUZZ_CHECK(prefix != nullptr);
  FUZZ_CHECK(shown.number == read.number.value);
  // The text is the reply rounded to the last decimal shown: within half of it.
  const double unit = std::pow(10.0, prefix->power);
  const double half_step = 0.5 * std::pow(10.0, prefix->power - decimals);
  const double difference = std::fabs(text->value * unit - read.number.value);
  FUZZ_CHECK(difference <= half_step * (1 + 1e-9) + std::fabs(read.number.value) * 1e-12);
}

void check_line_settings(const std::string& text) {
  std::string error;
  const std::optional<LineSettings> settings = parse_line_settings(text, &error);
  FUZZ_CHECK(settings.has_value() == error.empty());
  if (!settings) return;
  FUZZ_CHECK(parse_line_settings(line_settings_text(*settings)) == settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto models = scpi_models();
  const ScpiModel& model = models[pick % models.size()];
  const Function function = kFunctions[(pick / 16) % std::size(kFunctions)];
  const size_t width = 1 + pick % 11;
  // A range picked from the meters' own (or none), so both rules of the prefix run.
  constexpr double kRanges[] = {0.1, 1, 10, 1000, 1e-6, 1e7, 50e-3};
  const std::optional<double> range =
      pick % 3 == 0 ? std::nullopt : std::optional<double>(kRanges[pick % std::size(kRanges)]);

  check_identity(text);
  check_display(text, model, function, width, range);
  check_line_settings(text);
  return 0;
}
