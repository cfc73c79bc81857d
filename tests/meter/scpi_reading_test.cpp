// Reading replies: overload by the model's rule, NONe, and the texts shown: the
// meter's digits, a prefix as its display would choose, a value that fits the column.
#include "meter/scpi_reading.h"

#include <gtest/gtest.h>

namespace dialwise::scpi {
namespace {

const std::string kOhm = "\xEA";
const std::string kMicro = "\xE6";
const std::string kDegree = "\xF8";
constexpr OverloadRule kCommon{9e37, 0};
constexpr OverloadRule kOwon{9e37, 1e9};

TEST(ScpiReadingReply, KindsOfReply) {
  struct Case {
    std::string reply;
    OverloadRule rule;
    ReplyKind kind;
    bool negative;
  };
  const Case cases[] = {
      {"+1.23456789E+00\r\n", kCommon, ReplyKind::kNumber, false},
      {"-2.758856E-05 ", kOwon, ReplyKind::kNumber, true},
      {"+9.90000000E+37\n", kCommon, ReplyKind::kOverload, false},
      {"-9.90000000E+37 \r\n", kCommon, ReplyKind::kOverload, true},
      {"+9.91000000E+37", kCommon, ReplyKind::kOverload, false},  // SCPI's not-a-number
      {"1E+9", kOwon, ReplyKind::kOverload, false},
      {"-1E+9\n", kOwon, ReplyKind::kOverload, true},
      {"1E+9", kCommon, ReplyKind::kNumber, false},  // a gigaohm elsewhere
      {"+1.000001E+09", kOwon, ReplyKind::kNumber, false},
      {"NONe\n", kOwon, ReplyKind::kDisplayOff, false},
      {"NONE", kOwon, ReplyKind::kDisplayOff, false},
      {"", kCommon, ReplyKind::kNotANumber, false},
      {"OK", kOwon, ReplyKind::kNotANumber, false},
      {"+1.0E+00,+2.0E+00", kCommon, ReplyKind::kNotANumber, false},
      {"+1.23456789E+00VDC", kCommon, ReplyKind::kNotANumber, false},
      {"\"VOLT +1.0E+01,+3.0E-06\"", kCommon, ReplyKind::kNotANumber, false},
  };
  for (const Case& c : cases) {
    const ReadingReply reply = parse_reading_reply(c.reply, c.rule);
    EXPECT_EQ(reply.kind, c.kind) << c.reply;
    if (c.kind == ReplyKind::kNumber || c.kind == ReplyKind::kOverload) {
      EXPECT_EQ(reply.number.negative, c.negative) << c.reply;
    }
    EXPECT_EQ(reply.error.empty(), c.kind != ReplyKind::kNotANumber) << c.reply;
  }
}

FunctionReply conf(Function function, std::optional<double> range = std::nullopt,
                   std::optional<double> resolution = std::nullopt) {
  return {function, std::string(function_name(function)), range, resolution};
}

struct DisplayCase {
  std::string reply;
  FunctionReply function;
  int digits;
  std::string value;
  std::string unit;
  std::string mode;
};

TEST(ScpiReadingDisplay, DigitsPrefixAndFit) {
  const DisplayCase cases[] = {
      // 34401A on 10 V, resolution 3 uV: five decimals by the range, rounded to fit 7.
      {"+1.23456789E+00", conf(Function::kVoltDc, 10, 3e-6), 7, "+1.2346", "V", "DC"},
      {"+1.000000E+01", conf(Function::kVoltDc, 10, 3e-6), 7, "+10.000", "V", "DC"},
      {"+9.99996E+00", conf(Function::kVoltDc, 10, 3e-6), 7, "+10.000", "V", "DC"},
      {"-2.758856E-05", conf(Function::kVoltDc, 10, 3e-6), 7, "-0.0000", "V", "DC"},
      {"+0.00000000E+00", conf(Function::kVoltDc, 10, 3e-6), 7, "+0.0000", "V", "DC"},
      // The range, not the number, sets the prefix: 100 mV shows in mV.
      {"+1.23456789E-02", conf(Function::kVoltDc, 0.1, 1e-7), 7, "+12.346", "mV", "DC"},
      {"+1.23400000E-01", conf(Function::kVoltDc, 0.1, 1e-7), 7, "+123.40", "mV", "DC"},
      // 1000 V shows in volts: no kV.
      {"+2.30123456E+02", conf(Function::kVoltAc, 1000, 1e-4), 7, "+230.12", "V", "AC"},
      // A coarse resolution shows fewer decimals than the range would.
      {"+1.23456789E+00", conf(Function::kVoltDc, 10, 1e-3), 7, "+1.235", "V", "DC"},
      {"+1.23456789E+00", conf(Function::kVoltDc, std::nullopt, 1e-2), 7, "+1.23", "V", "DC"},
      // A 4.5-digit meter on 2 V.
      {"+1.23456789E+00", conf(Function::kVoltDc, 2), 5, "+1.2346", "V", "DC"},
      {"+1.23456789E+00", conf(Function::kVoltDc, 20), 5, "+1.235", "V", "DC"},
      // Current and resistance.
      {"-1.23456789E-03", conf(Function::kCurrentDc, 0.01, 1e-8), 7, "-1.2346", "mA", "DC"},
      {"+4.56789E-06", conf(Function::kCurrentAc, 1e-4), 6, "+4.568", kMicro + "A", "AC"},
      {"+9.98765432E+02", conf(Function::kResistance, 1000, 1e-3), 7, "+0.9988", "k" + kOhm, ""},
      {"+1.00012345E+02", conf(Function::kResistance4Wire, 100, 1e-4), 7, "+100.01", kOhm, "4W"},
      {"+4.70000000E+06", conf(Function::kResistance, 1e7), 6, "+4.7000", "M" + kOhm, ""},
      // The Owon: no range from FUNC?; with RANGE1?'s 50 mV it shows as on its panel.
      {"-2.758856E-05", conf(Function::kVoltDc), 5, "-27.59", kMicro + "V", "DC"},
      {"-2.758856E-05", conf(Function::kVoltDc, 0.05), 5, "-0.028", "mV", "DC"},
      // Frequency and period: the number decides, whatever CONF? said of the range.
      {"+5.00020000E+01", conf(Function::kFrequency, 3, 3e-6), 7, "+50.002", "Hz", ""},
      {"+1.23456789E+03", conf(Function::kFrequency, 3, 3e-6), 7, "+1.2346", "kHz", ""},
      {"+2.00000000E-02", conf(Function::kPeriod, 10, 3e-6), 7, "+20.000", "ms", ""},
      // Capacitance on the 1 uF range, resolution 0.1 nF.
      {"+4.70000000E-07", conf(Function::kCapacitance, 1e-6, 1e-10), 7, "+0.4700", kMicro + "F",
       ""},
      {"+5.0E-12", conf(Function::kCapacitance), 6, "+5.0000", "pF", ""},
      // Temperature in the meter's unit; continuity in ohms; the diode in volts.
      {"+2.34567890E+01", conf(Function::kTemperature), 7, "+23.457", kDegree + "C", ""},
      {"+1.23450000E+01", conf(Function::kContinuity), 7, "+12.345", kOhm, ""},
      {"+5.12300000E-01", conf(Function::kDiode), 7, "+0.5123", "V", "DC"},
      // A ratio is a bare number; an unknown function keeps the prefix alone.
      {"+1.00001000E+00", conf(Function::kVoltRatio, 10, 3e-6), 7, "+1.0000", "", ""},
      {"+1.23456789E-03", conf(Function::kUnknown), 6, "+1.2346", "m", ""},
      // Too long for the column even without decimals: the next prefix up.
      {"+1.23456789E+06", conf(Function::kVoltDc, 10), 7, "+1234.6", "kV", "DC"},
  };
  for (const DisplayCase& c : cases) {
    const ReadingReply reply = parse_reading_reply(c.reply, kCommon);
    const ScpiDisplay shown = display_reading(reply, {c.function, c.digits, kDegree + "C"});
    EXPECT_TRUE(shown.present) << c.reply;
    EXPECT_FALSE(shown.overload) << c.reply;
    EXPECT_EQ(shown.value, c.value) << c.reply << " " << c.function.word;
    EXPECT_EQ(shown.unit, c.unit) << c.reply << " " << c.function.word;
    EXPECT_EQ(shown.mode, c.mode) << c.reply;
    EXPECT_LE(shown.value.size(), kValueColumn) << c.reply;
    // The number is the reply's, not the rounded text's.
    EXPECT_EQ(shown.number, reply.number.value) << c.reply;
    EXPECT_EQ(shown.prefix + shown.base_unit, shown.unit) << c.reply;
  }
}

TEST(ScpiReadingDisplay, AWiderColumnKeepsMoreDigits) {
  const ReadingReply reply = parse_reading_reply("+1.23456789E+00", kCommon);
  const DisplayContext context{conf(Function::kVoltDc, 10, 3e-6), 7};
  EXPECT_EQ(display_reading(reply, context, 9).value, "+1.23457");
  EXPECT_EQ(display_reading(reply, context, 5).value, "+1.23");
  EXPECT_EQ(display_reading(reply, context, 2).value, "+1");  // never below three bytes
}

TEST(ScpiReadingDisplay, OverloadDisplayOffAndNoNumber) {
  const DisplayContext volts{conf(Function::kVoltDc, 0.1, 1e-7), 7};
  ScpiDisplay over = display_reading(parse_reading_reply("+9.90000000E+37", kCommon), volts);
  EXPECT_EQ(over, (ScpiDisplay{true, true, "+OL", "V", "DC", std::nullopt, "V", ""}));
  over = display_reading(parse_reading_reply("-1E+9", kOwon), {conf(Function::kResistance), 5});
  EXPECT_EQ(over, (ScpiDisplay{true, true, "-OL", kOhm, "", std::nullopt, kOhm, ""}));
  // Beyond what any prefix fits in the column: shown as an overload too.
  over = display_reading(parse_reading_reply("+5E+20", kCommon), volts);
  EXPECT_TRUE(over.overload);
  EXPECT_EQ(over.value, "+OL");

  EXPECT_EQ(display_reading(parse_reading_reply("NONe", kOwon), volts), ScpiDisplay{});
  EXPECT_EQ(display_reading(parse_reading_reply("garbage", kOwon), volts), ScpiDisplay{});
}

TEST(ScpiReadingDisplay, TheShapeOfTheStreamingDecoding) {
  const ScpiDisplay shown = display_reading(parse_reading_reply("-1.23456789E-03", kCommon),
                                            {conf(Function::kCurrentDc, 0.01, 1e-8), 7});
  const DisplayReading display = to_display_reading(shown);
  EXPECT_EQ(display.text, "-1.2346");
  EXPECT_EQ(display.unit, "mA");
  EXPECT_EQ(display.mode, "DC");
  EXPECT_TRUE(display.present);
  EXPECT_FALSE(display.overload);
  EXPECT_EQ(display.value, -1.23456789e-3);
  EXPECT_EQ(display.base_unit, "A");
  EXPECT_EQ(display.prefix, "m");
  // An overload has the streaming meter's shape too: the bare unit, no value.
  const ScpiDisplay over =
      display_reading(parse_reading_reply("+9.9E+37", kCommon), {conf(Function::kVoltAc, 10), 7});
  EXPECT_EQ(to_display_reading(over), decode_field("+1E+9 VAC"));
}

TEST(ScpiReadingDisplay, FitsTheRangeItCameFrom) {
  EXPECT_TRUE(reading_fits_range(11.9, conf(Function::kVoltDc, 10)));
  EXPECT_TRUE(reading_fits_range(-12.5, conf(Function::kVoltDc, 10)));
  EXPECT_FALSE(reading_fits_range(12.6, conf(Function::kVoltDc, 10)));
  EXPECT_FALSE(reading_fits_range(-0.2, conf(Function::kCurrentDc, 0.1)));
  EXPECT_TRUE(reading_fits_range(0, conf(Function::kVoltDc, 10)));
  // No range, or one that is no display range: nothing to judge by.
  EXPECT_TRUE(reading_fits_range(1e6, conf(Function::kVoltDc)));
  EXPECT_TRUE(reading_fits_range(1e6, conf(Function::kFrequency, 3)));
}

}  // namespace
}  // namespace dialwise::scpi
