// What the meter's dial is set to: the reply to CONF? or FUNC? read into a function,
// and its range and resolution where the reply gives them; the unit and mode texts the
// program shows for each function; the Owon's range text. Pure functions over bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dialwise::scpi {

enum class Function {
  kUnknown,
  kVoltDc,
  kVoltAc,
  kVoltRatio,  // DC:DC ratio of the 34401A: a bare number
  kCurrentDc,
  kCurrentAc,
  kResistance,  // 2-wire
  kResistance4Wire,
  kFrequency,
  kPeriod,
  kCapacitance,
  kTemperature,
  kContinuity,
  kDiode,
};

// A function reply read. `word` is the function as the meter named it, upper case,
// with its parts joined by ":" ("VOLT:AC" for the Owon's "VOLT AC"); kUnknown with
// the word kept when the word is none the program knows. Range and resolution are
// in base units (volts, amperes, ohms, ...), present only when the reply carries them
// as numbers (CONF? does; FUNC?, and CONF? for CONT and DIOD, do not).
struct FunctionReply {
  Function function = Function::kUnknown;
  std::string word;
  std::optional<double> range;
  std::optional<double> resolution;
  bool operator==(const FunctionReply&) const = default;
};

// Reads a reply to CONF?, FUNC? or :FUNC?: quoted or not, a line end and blanks
// around it ignored. The function words come first, joined by ":" or a blank
// ("VOLT:AC", "VOLT AC"), in short or long form ("VOLT", "VOLTAGE"), with or without
// a leading ":"; then up to two numbers separated by a comma: the range and the
// resolution. Words among the numbers (DEF, AUTO, a sensor type) are passed over.
FunctionReply parse_function_reply(std::string_view reply);

// How the program shows a function: the unit without a prefix (code page 437 bytes:
// the ohm sign is byte 234, the degree sign byte 248), the mode text, the SI prefixes
// it may take (as powers of ten, multiples of 3), and whether the meter's range sets
// the decimal point (for frequency and period the CONF? range is the input's voltage
// range, so the number's own size decides there).
struct FunctionDisplay {
  std::string_view unit;
  std::string_view mode;
  int lowest_power;
  int highest_power;
  bool range_sets_point;
};
const FunctionDisplay& function_display(Function function);

// The short name of a function as CONF? names it ("VOLT:AC", "FRES"); "" for kUnknown.
std::string_view function_name(Function function);

// The path of a function after MEAS: ("VOLT:DC", "FRES"), for meters whose reading
// query names the function (the Rigol's :MEAS:VOLT:DC?); "" for kUnknown.
std::string_view measure_path(Function function);

// The unit the meter reports temperatures in, from its reply to UNIT:TEMP? ("C",
// "CEL", "F", "FAR", "K", quoted or not, any case): "°C" (bytes 248 and C), "°F" or
// "K". Anything else, or no reply, is taken as "°C".
std::string temperature_unit(std::string_view reply);

// The Owon's range text ("50 mV", "500 kΩ" with Ω in UTF-8, "5V", "2 nF") in base
// units; none for a text without a number in front (such as "AUTO").
std::optional<double> parse_range_text(std::string_view text);

}  // namespace dialwise::scpi
