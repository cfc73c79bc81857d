// A SCPI meter's reading reply made into what the program shows: the number read
// exactly, an overload told by the model's rule, and the value, unit and mode texts
// with the digits the meter shows (not the nine of the reply), an SI prefix chosen as
// a meter's display chooses it, and a value text that fits the logs' column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "meter/decoding.h"
#include "meter/scpi_function.h"
#include "meter/scpi_number.h"

namespace dialwise::scpi {

// How a model marks an overload in place of a number. Most send +9.9E+37 (SCPI's
// "overload"; 9.91E+37, "not a number", counts too): any magnitude of at least
// `at_least`. The Owon sends the text 1E+9: a magnitude of exactly `exactly`.
// 0 switches a test off.
struct OverloadRule {
  double at_least = 9e37;
  double exactly = 0;
};

enum class ReplyKind {
  kNumber,      // a reading
  kOverload,    // the meter's overload mark
  kDisplayOff,  // the Owon's NONe: the second display shows nothing
  kNotANumber,  // anything else: no reading; `error` says why
};

struct ReadingReply {
  ReplyKind kind = ReplyKind::kNotANumber;
  DecimalNumber number;  // with kNumber and kOverload
  std::string error;     // with kNotANumber
};

// One reply line: blanks, CR and LF around the number are dropped ("+1.23456789E+00",
// "-2.758856E-05 ", "NONe").
ReadingReply parse_reading_reply(std::string_view reply, const OverloadRule& overload);

// What the display needs to know beside the number: the function and what the meter
// said of its range and resolution, the digits it shows at full scale (7 for a
// 6.5-digit meter, 6 for 5.5, 5 for 4.5 and the Owon's 55000 counts), and the unit of
// its temperatures.
struct DisplayContext {
  FunctionReply function;
  int display_digits = 6;
  std::string temperature_unit = {'\xF8', 'C'};  // °C in code page 437
};

// The width of the value column of the reading log and the table: a value text is
// never longer.
constexpr size_t kValueColumn = 7;

// One display of a SCPI reading, in both shapes the program uses for a display: the
// texts (value, prefixed unit, mode) and the quantity (number in base units, bare
// unit, prefix, overload).
struct ScpiDisplay {
  bool present = false;  // false for NONe and for a reply that is no number
  bool overload = false;
  std::string value;             // "+1.2346", "-0.0012", "+OL"
  std::string unit;              // prefix and unit: "mV", "k" + byte 234
  std::string mode;              // "DC", "AC", "4W" or empty
  std::optional<double> number;  // the reply's number in base units; none for OL
  std::string base_unit;         // "V", "A", byte 234, "Hz", "s", "F", "°C", ...
  std::string prefix;            // "", "p", "n", byte 230, "m", "k", "M", "G"
  bool operator==(const ScpiDisplay&) const = default;
};

// The reply shown as the meter shows it, the value text at most `value_width` bytes
// (at least 3).
//
// The prefix: from the range where the meter gave one (the power of ten of its full
// scale, taken down to a multiple of 3: 100 mV shows in mV, 10 V in V, 100 kΩ in kΩ),
// else from the number itself (engineering notation), kept within the prefixes the
// unit takes (no kV).
// The decimals: from the resolution the meter gave (the digits down to its last
// place), from the range (the full scale shown with `display_digits` digits), the
// fewer of the two when both are known, else `display_digits` - 1 significant
// digits. Frequency and period take neither from CONF? (their range there is the
// input's voltage range).
// A value longer than `value_width` is rounded to fewer decimals (half away from
// zero, on the reply's own decimal digits), never cut; one whose whole part is too
// long moves to the next larger prefix; one that cannot fit at all (beyond 999999 G)
// shows as an overload.
ScpiDisplay display_reading(const ReadingReply& reply, const DisplayContext& context,
                            size_t value_width = kValueColumn);

// True unless the reading lies beyond the range the meter last reported (over 1.25
// times its full scale): then the user has turned the dial or the range has moved,
// and the function is worth asking again.
bool reading_fits_range(double value, const FunctionReply& function);

// The display as one display of a Reading, the shape every consumer takes.
DisplayReading to_display_reading(const ScpiDisplay& display);

}  // namespace dialwise::scpi
