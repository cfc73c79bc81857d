// Function replies of CONF?, FUNC? and :FUNC? read into a function, range and
// resolution; the unit and mode each function shows; the Owon's range text.
#include "meter/scpi_function.h"

#include <gtest/gtest.h>

namespace dialwise::scpi {
namespace {

// Pins the mapping between a meter's function texts and the Function values in both directions. A
// reply goes through parse_function_reply and is compared field by field; a Function goes through
// function_display, function_name and measure_path, and those texts are then fed back to the
// parser. So the second test also relies on the parsing that the first one checks. The last two
// tests cover the temperature unit and the range text, which come from replies of their own. The
// tests share only the two symbol constants and can run in any order.
const std::string kOhm = "\xEA";
// Kept apart from the letter that follows: in one literal, "\xF8C" would be read as a single hex
// escape, since C is a hex digit. Both symbols are one byte each, unlike the two-byte UTF-8 Ω and
// µ in the range texts below.
const std::string kDegree = "\xF8";

struct ReplyCase {
  std::string reply;
  Function function;
  // The normalised word, not the raw text: "VOLT AC" and ":VOLTage:AC" both give VOLT:AC, and
  // 'frequency' gives FREQ. A ":DC" that was sent stays, so VOLT:DC and VOLT are different words
  // for the same function.
  std::string word;
  // nullopt asserts that no number was read, which is not the same as a range of 0. A lone number
  // fills the range and leaves the resolution empty, as the VOLT:DB row shows.
  std::optional<double> range;
  std::optional<double> resolution;
};

TEST(ScpiFunction, RepliesOfEveryForm) {
  // The last row guards the order of the two numbers. When "+1.0E+01x" does not read, the 3.0E-06
  // after it must be dropped too, or it would slip into the range. Words such as DEF are
  // different: they are skipped without ending the search.
  const ReplyCase cases[] = {
      // CONF? of the 34401A and the Truevolt: quoted, function, range, resolution.
      {"\"VOLT +1.000000E+01,+3.000000E-06\"\n", Function::kVoltDc, "VOLT", 10, 3e-6},
      {"\"VOLT:AC +1.000000E+02,+1.000000E-04\"", Function::kVoltAc, "VOLT:AC", 100, 1e-4},
      {"\"CURR +1.000000E-01,+1.000000E-07\"", Function::kCurrentDc, "CURR", 0.1, 1e-7},
      {"\"CURR:AC +1.000000E+00,+1.000000E-06\"", Function::kCurrentAc, "CURR:AC", 1, 1e-6},
      {"\"RES +1.000000E+03,+1.000000E-03\"", Function::kResistance, "RES", 1000, 1e-3},
      {"\"FRES +1.000000E+02,+1.000000E-04\"", Function::kResistance4Wire, "FRES", 100, 1e-4},
      {"\"FREQ +3.00000000E+00,+3.00000000E-06\"", Function::kFrequency, "FREQ", 3, 3e-6},
      {"\"FREQ +3.0E+00,+3.0E-06\"", Function::kFrequency, "FREQ", 3, 3e-6},
      {"\"PER +1.000000E+01,+3.000000E-06\"", Function::kPeriod, "PER", 10, 3e-6},
      {"\"CAP +1.000000E-06,+1.000000E-10\"", Function::kCapacitance, "CAP", 1e-6, 1e-10},
      {"\"CONT\"", Function::kContinuity, "CONT", std::nullopt, std::nullopt},
      {"\"DIOD\"\r\n", Function::kDiode, "DIOD", std::nullopt, std::nullopt},
      {"\"VOLT:RAT +1.000000E+01,+3.000000E-06\"", Function::kVoltRatio, "VOLT:RAT", 10, 3e-6},
      // Temperature names its sensor; words among the numbers are passed over.
      {"\"TEMP FRTD,DEF\"", Function::kTemperature, "TEMP", std::nullopt, std::nullopt},
      {"\"TEMP:TC K\"", Function::kTemperature, "TEMP:TC", std::nullopt, std::nullopt},
      {"\"VOLT:AC DEF,DEF\"", Function::kVoltAc, "VOLT:AC", std::nullopt, std::nullopt},
      // The Keithley's :CONF?: the function alone, with its ":DC".
      {"\"VOLT:DC\"", Function::kVoltDc, "VOLT:DC", std::nullopt, std::nullopt},
      {"\"CURR:DC\"", Function::kCurrentDc, "CURR:DC", std::nullopt, std::nullopt},
      {"\"PER\"", Function::kPeriod, "PER", std::nullopt, std::nullopt},
      // The Owon's FUNC?: a blank, not a colon, before AC.
      {"\"VOLT AC\"", Function::kVoltAc, "VOLT:AC", std::nullopt, std::nullopt},
      {"\"CURR AC\"\n", Function::kCurrentAc, "CURR:AC", std::nullopt, std::nullopt},
      {"\"CURR\"", Function::kCurrentDc, "CURR", std::nullopt, std::nullopt},
      {"\"RES\"", Function::kResistance, "RES", std::nullopt, std::nullopt},
      {"\"FRES\"", Function::kResistance4Wire, "FRES", std::nullopt, std::nullopt},
      {"\"TEMP\"", Function::kTemperature, "TEMP", std::nullopt, std::nullopt},
      {"\"CAP\"", Function::kCapacitance, "CAP", std::nullopt, std::nullopt},
      // Long forms, lower case, a leading colon, single quotes, no quotes.
      {":VOLTage:AC 10,0.001", Function::kVoltAc, "VOLT:AC", 10, 0.001},
      {"'frequency'", Function::kFrequency, "FREQ", std::nullopt, std::nullopt},
      {"CONTINUITY", Function::kContinuity, "CONT", std::nullopt, std::nullopt},
      // The Rigol's own words.
      {"DCV", Function::kVoltDc, "DCV", std::nullopt, std::nullopt},
      {"4WR", Function::kResistance4Wire, "4WR", std::nullopt, std::nullopt},
      // Nothing the program knows: kept as sent, with what numbers it had.
      {"\"VOLT:DB +1.0E+01\"", Function::kUnknown, "VOLT:DB", 10, std::nullopt},
      {"+9.90000000E+37", Function::kUnknown, "+9.90000000E+37", std::nullopt, std::nullopt},
      {"", Function::kUnknown, "", std::nullopt, std::nullopt},
      {"\"\"", Function::kUnknown, "", std::nullopt, std::nullopt},
      {"OK", Function::kUnknown, "OK", std::nullopt, std::nullopt},
      // A number that does not read ends the numbers.
      {"\"VOLT +1.0E+01x,+3.0E-06\"", Function::kVoltDc, "VOLT", std::nullopt, std::nullopt},
  };
  for (const ReplyCase& c : cases) {
    const FunctionReply reply = parse_function_reply(c.reply);
    EXPECT_EQ(reply.function, c.function) << c.reply;
    EXPECT_EQ(reply.word, c.word) << c.reply;
    // Exact comparison of doubles: the parser must give the very value the compiler gives for the
    // literal, so a result one rounding step off, say at 3e-6, fails here.
    EXPECT_EQ(reply.range, c.range) << c.reply;
    EXPECT_EQ(reply.resolution, c.resolution) << c.reply;
  }
}

TEST(ScpiFunction, UnitsAndModesOfEachFunction) {
  struct Case {
    Function function;
    std::string unit;
    std::string mode;
    // Expected from function_name, and also the label in the failure messages, so the kUnknown row
    // fails with an empty label.
    std::string name;
  };
  // kTemperature has no row here, because its unit follows the meter's own answer;
  // temperature_unit is tested for that below.
  const Case cases[] = {
      {Function::kVoltDc, "V", "DC", "VOLT"},    {Function::kVoltAc, "V", "AC", "VOLT:AC"},
      {Function::kCurrentDc, "A", "DC", "CURR"}, {Function::kCurrentAc, "A", "AC", "CURR:AC"},
      {Function::kResistance, kOhm, "", "RES"},  {Function::kResistance4Wire, kOhm, "4W", "FRES"},
      {Function::kFrequency, "Hz", "", "FREQ"},  {Function::kPeriod, "s", "", "PER"},
      {Function::kCapacitance, "F", "", "CAP"},  {Function::kContinuity, kOhm, "", "CONT"},
      {Function::kDiode, "V", "DC", "DIOD"},     {Function::kVoltRatio, "", "", "VOLT:RAT"},
      {Function::kUnknown, "", "", ""},
  };
  for (const Case& c : cases) {
    const FunctionDisplay& look = function_display(c.function);
    EXPECT_EQ(look.unit, c.unit) << c.name;
    EXPECT_EQ(look.mode, c.mode) << c.name;
    EXPECT_EQ(function_name(c.function), c.name);
    // Equal bounds are allowed, inverted ones are not.
    EXPECT_LE(look.lowest_power, look.highest_power) << c.name;
    // The function's own name reads back as the function.
    if (c.function != Function::kUnknown) {
      // kUnknown is left out because it has no name to read back. For the rest a new name must
      // also be one the parser knows: VOLT:AC has to return as kVoltAc, not as kVoltDc through its
      // first word.
      EXPECT_EQ(parse_function_reply(c.name).function, c.function) << c.name;
      EXPECT_EQ(parse_function_reply(measure_path(c.function)).function, c.function) << c.name;
    }
  }
}

TEST(ScpiFunction, TemperatureUnits) {
  // An empty or unknown answer falls back to degrees Celsius instead of failing. Kelvin is the one
  // unit without a degree sign. Quotes, line ends, lower case and longer words such as "far" are
  // accepted.
  const std::pair<std::string, std::string> cases[] = {
      {"C", kDegree + "C"},
      {"CEL\n", kDegree + "C"},
      {"\"F\"", kDegree + "F"},
      {"far", kDegree + "F"},
      {"K", "K"},
      {"", kDegree + "C"},
      {"RANKINE", kDegree + "C"},
  };
  for (const auto& [reply, unit] : cases) EXPECT_EQ(temperature_unit(reply), unit) << reply;
}

TEST(ScpiFunction, OwonRangeTexts) {
  // The prefix scales the number to the base unit: "5 k" with an ohm sign is 5 × 1000 = 5000. The
  // blank before the unit may be missing, and u counts the same as µ. A text without a number,
  // such as "mV" or AUTO, gives no range, not zero.
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"50 mV", 0.05},
      {"500mV\n", 0.5},
      {"5 V", 5},
      {"\"50 V\"", 50},
      {"500 \xCE\xA9", 500},  // Ω in UTF-8
      {"5 k\xCE\xA9", 5000},
      {"50 M\xCE\xA9", 50e6},
      {"50 n"
       "F",
       50e-9},
      {"500 \xC2\xB5"
       "A",
       500e-6},  // µ in UTF-8
      {"500 uA", 500e-6},
      {"5 A", 5},
      {"1E+3 V", 1000},
      {"AUTO", std::nullopt},
      {"", std::nullopt},
      {"mV", std::nullopt},
  };
  for (const auto& [text, range] : cases) {
    const std::optional<double> read = parse_range_text(text);
    // ASSERT, because the value is dereferenced below; a mismatch ends the whole test and the
    // later rows do not run.
    ASSERT_EQ(read.has_value(), range.has_value()) << text;
    if (range) {
      // Allows a few units in the last place, since scaling 500 by a millionth need not give the
      // same double as the literal 500e-6.
      EXPECT_DOUBLE_EQ(*read, *range) << text;
    }
  }
}

}  // namespace
}  // namespace dialwise::scpi
