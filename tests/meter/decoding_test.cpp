// Reading lines become a Reading: value, unit and mode texts of both displays, the
// same as quantities, and the line itself.
#include "meter/decoding.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/program_state.h"

#include "base/app_state.h"

namespace dialwise {
namespace {

// Both signs are single bytes, not UTF-8 sequences: the first is the unit shown for OHMS, the
// second the prefix for an exponent of -6. Comparisons with decoded texts are byte for byte, so a
// UTF-8 sign in either place would fail them.
const std::string kOhm = "\xEA";
const std::string kMicro = "\xE6";

// `field` is one display's part of a reading line. `value` is the digits as sent, not scaled;
// `unit` is what is shown, prefix included.
struct FieldCase {
  std::string field;
  std::string value;
  std::string unit;
  std::string mode;
};

TEST(DecodeField, WorkedExamplesAndEdges) {
  // The value is the text before the capital E, the exponent is the sign and one digit after it,
  // one separator byte is skipped, and the rest is the keyword. So "-12.345E-3 ADC" splits into
  // "-12.345", "-3" and "ADC", which gives mA and DC. Exponents of 9, 6, 3, -3, -6 and -9 have a
  // prefix here; with others, such as 1 or -2, the digits stay as they are and the unit stands
  // bare.
  const FieldCase cases[] = {
      {"+1.2345E+0 VDC", "+1.2345", "V", "DC"},
      {"-12.345E-3 ADC", "-12.345", "mA", "DC"},
      {"+10.000E+3 OHMS", "+10.000", "k" + kOhm, ""},
      {"+50.000E+0 FREQ", "+50.000", "Hz", ""},
      {"+50.000E+3 HZ", "+50.000", "kHz", ""},
      {"+100.00E-6 AAC", "+100.00", kMicro + "A", "AC"},
      {"+1.2345E+0 VACDC", "+1.2345", "V", "AC+DC"},
      {"+1.2345E+0 AACDC", "+1.2345", "A", "AC+DC"},
      {"+1.2345E+0 VAC", "+1.2345", "V", "AC"},
      {"+1.000E+9 OHMS", "+1.000", "G" + kOhm, ""},
      {"+1.000E+6 OHMS", "+1.000", "M" + kOhm, ""},
      {"+1.000E-9 VDC", "+1.000", "nV", "DC"},
      {"", "", "", ""},
      // exponents without a prefix
      {"+1.0E+1 VDC", "+1.0", "V", "DC"},
      {"+1.0E-2 VDC", "+1.0", "V", "DC"},
      {"+1.0E+4 VDC", "+1.0", "V", "DC"},
      // a keyword with anything after it is not recognised, but still gets its prefix
      {"+1.0E-3 VDC ", "+1.0", "mVDC ", ""},
      {"+1.0E+0 vdc", "+1.0", "vdc", ""},
      {"+1.0E-3 dB", "+1.0", "mdB", ""},
      // a two-digit exponent: the second digit takes the separator's place
      {"+1.0E-12 VDC", "+1.0", " VDC", ""},
      // no capital E: empty value, exponent from the first two bytes, unit from the fourth
      {"+1.0e+3 VDC", "", "0e+3 VDC", ""},
      {"-3 mVDC", "", "mmVDC", ""},
      // fields that end early
      {"+1.0E", "+1.0", "", ""},
      {"+1.0E-6", "+1.0", kMicro, ""},
      {"E+3 OHMS", "", "k" + kOhm, ""},
  };
  for (const auto& c : cases) {
    const DisplayReading texts = decode_field(c.field);
    EXPECT_EQ(texts.text, c.value) << c.field;
    EXPECT_EQ(texts.unit, c.unit) << c.field;
    EXPECT_EQ(texts.mode, c.mode) << c.field;
  }
}

TEST(SetValUnit, DisplayOneIsPrimaryAnyOtherSecondary) {
  // The state is reset on each pass, so the empty VAL1 shows that this very call left the primary
  // alone. Zero and negative numbers go to the secondary too.
  for (int16_t n : {0, 2, 3, -1}) {
    reset_program_state();
    SETVALUNIT(n, "-12.345E-3 ADC");
    EXPECT_EQ(APP.VAL2, "-12.345") << n;
    EXPECT_EQ(APP.UNIT2, "mA") << n;
    EXPECT_EQ(APP.MODE2, "DC") << n;
    EXPECT_TRUE(APP.VAL1.empty()) << n;
  }
  reset_program_state();
  SETVALUNIT(1, "+1.2345E+0 VACDC");
  EXPECT_EQ(APP.VAL1, "+1.2345");
  EXPECT_EQ(APP.UNIT1, "V");
  EXPECT_EQ(APP.MODE1, "AC+DC");
}

// The meter's overload: +1E+9 or -1E+9 in place of the value, whatever the unit.
TEST(DecodeField, OverloadShowsOLWithTheBareUnit) {
  // The mark is a sign, a bare 1 and E+9, nothing looser: "+1.0000E+9 OHMS" is an ordinary reading
  // in giga-ohms, and "1E+9 OHMS" without its sign is one too. For a real overload the prefix that
  // +9 would give is dropped, so the unit is not shown as giga.
  const FieldCase cases[] = {
      {"+1E+9 OHMS", "+OL", kOhm, ""},
      {"-1E+9 VDC", "-OL", "V", "DC"},
      {"+1E+9 VAC", "+OL", "V", "AC"},
      {"+1E+9 AACDC", "+OL", "A", "AC+DC"},
      {"+1E+9 FREQ", "+OL", "Hz", ""},
      {"+1E+9", "+OL", "", ""},
      {"+1E+9 dB", "+OL", "dB", ""},
      // not the overload mark: decoded as any other number
      {"+1.0000E+9 OHMS", "+1.0000", "G" + kOhm, ""},
      {"+1E+6 OHMS", "+1", "M" + kOhm, ""},
      {"+1E-9 VDC", "+1", "nV", "DC"},
      {"+2E+9 OHMS", "+2", "G" + kOhm, ""},
      {"1E+9 OHMS", "1", "G" + kOhm, ""},
  };
  for (const auto& c : cases) {
    const DisplayReading texts = decode_field(c.field);
    EXPECT_EQ(texts.text, c.value) << c.field;
    EXPECT_EQ(texts.unit, c.unit) << c.field;
    EXPECT_EQ(texts.mode, c.mode) << c.field;
    // is_overload must agree with the decoded text in each case, since both judge the same raw
    // field.
    EXPECT_EQ(is_overload(c.field), c.value.find("OL") != std::string::npos) << c.field;
  }
}

TEST(SplitReply, OverloadOnEitherDisplay) {
  reset_program_state();
  EXPECT_TRUE(split_reply("+1.2345E+0 VAC, +1E+9 FREQ"));
  EXPECT_EQ(APP.VAL1, "+1.2345");
  EXPECT_EQ(APP.UNIT1, "V");
  EXPECT_EQ(APP.VAL2, "+OL");
  EXPECT_EQ(APP.UNIT2, "Hz");
  EXPECT_EQ(APP.MODE2, "");
  // There is no reset before this call: the single field has to replace the primary and also clear
  // the "+OL" that the line before left in the secondary.
  EXPECT_TRUE(split_reply("-1E+9 ADC"));
  EXPECT_EQ(APP.VAL1, "-OL");
  EXPECT_EQ(APP.UNIT1, "A");
  EXPECT_EQ(APP.MODE1, "DC");
  EXPECT_EQ(APP.VAL2, "");
}

// The value scaled by its exponent, with the unit and its prefix apart; the shown
// unit is always the prefix and the bare unit together.
TEST(DecodeField, ScaledValueUnitPrefixAndMode) {
  // `present` is false just for the empty field. `value` is empty for an overload and for digits
  // that are no number, while the unit and mode are still decoded, so a missing value does not
  // mean a missing display.
  struct Quantity {
    bool present;
    bool overload;
    std::optional<double> value;
    std::string base_unit;
    std::string prefix;
    std::string mode;
  };
  struct Case {
    std::string field;
    Quantity expected;
  };
  // The number is scaled by its exponent whether or not a prefix exists: "-12.345E-3" gives
  // -0.012345 with prefix m, and "+12.0E+1" gives 120 with none. With a small e there is no value
  // text, hence no number either.
  const Case cases[] = {
      {"+1.2345E+0 VDC", {true, false, 1.2345, "V", "", "DC"}},
      {"-12.345E-3 ADC", {true, false, -0.012345, "A", "m", "DC"}},
      {"+10.000E+3 OHMS", {true, false, 10000.0, kOhm, "k", ""}},
      {"+100.00E-6 AAC", {true, false, 0.0001, "A", kMicro, "AC"}},
      {"+999.99E-3 VDC", {true, false, 0.99999, "V", "m", "DC"}},
      {"+1.0000E+0 VDC", {true, false, 1.0, "V", "", "DC"}},
      {"+50.002E+0 FREQ", {true, false, 50.002, "Hz", "", ""}},
      {"+1.2345E+0 VACDC", {true, false, 1.2345, "V", "", "AC+DC"}},
      {"+12.0E+1 VDC", {true, false, 120.0, "V", "", "DC"}},  // no prefix, still scaled
      {"+1E+9 OHMS", {true, true, std::nullopt, kOhm, "", ""}},
      {"-1E+9 VDC", {true, true, std::nullopt, "V", "", "DC"}},
      {"+1.0000E+9 OHMS", {true, false, 1e9, kOhm, "G", ""}},
      // not numbers
      {"+abc E+0 VDC", {true, false, std::nullopt, "V", "", "DC"}},
      {"+E+0 VDC", {true, false, std::nullopt, "V", "", "DC"}},
      {"++1E+0 VDC", {true, false, std::nullopt, "V", "", "DC"}},
      {"+1.0e+3 VDC", {true, false, std::nullopt, "0e+3 VDC", "", ""}},
      {"+1.0E+0 vdc", {true, false, 1.0, "vdc", "", ""}},
      {"", {false, false, std::nullopt, "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const DisplayReading d = decode_field(c.field);
    EXPECT_EQ(d.present, c.expected.present);
    EXPECT_EQ(d.overload, c.expected.overload);
    // This compares doubles exactly, with no tolerance. A change in how the exponent is applied,
    // such as multiplying by a rounded power of ten, can differ in the last bit and fail here.
    EXPECT_EQ(d.value, c.expected.value);
    EXPECT_EQ(d.base_unit, c.expected.base_unit);
    EXPECT_EQ(d.prefix, c.expected.prefix);
    EXPECT_EQ(d.mode, c.expected.mode);
    EXPECT_EQ(d.unit, d.prefix + d.base_unit);
  }
}

// `reading` is the result expected from the validity check, the split and the decoder alike. The
// six texts are what APP must hold afterwards, with "old" standing for a field left untouched.
struct SplitCase {
  std::string line;
  bool reading;
  std::string val1, unit1, mode1, val2, unit2, mode2;
};

TEST(SplitReply, LinesAndTheirDisplays) {
  const SplitCase cases[] = {
      {"+1.2345E+0 VDC, +50.000E+0 FREQ", true, "+1.2345", "V", "DC", "+50.000", "Hz", ""},
      {"-0.0012E+0 VAC", true, "-0.0012", "V", "AC", "", "", ""},
      {"+1.2345E+0 VDC,", true, "+1.2345", "V", "DC", "", "", ""},
      {"+1.2345E+0 VDC,X", true, "+1.2345", "V", "DC", "", "", ""},
      // the byte after the comma is skipped whatever it is: a sign there is lost
      {"+1.2345E+0 VDC,-50.000E+0 FREQ", true, "+1.2345", "V", "DC", "50.000", "Hz", ""},
      {"FLUKE, 45, 0, 1.6 D1.6", false, "old", "old", "old", "old", "old", "old"},
      {"=>", false, "old", "old", "old", "old", "old", "old"},
      {"", false, "old", "old", "old", "old", "old", "old"},
  };
  for (const auto& c : cases) {
    reset_program_state();
    // The marker tells a cleared field from one not written: a reading with one display must empty
    // the secondary, while a line that is no reading must leave all six as they were.
    APP.VAL1 = APP.UNIT1 = APP.MODE1 = APP.VAL2 = APP.UNIT2 = APP.MODE2 = "old";
    EXPECT_EQ(reading_line_valid(c.line), c.reading) << c.line;
    EXPECT_EQ(split_reply(c.line), c.reading) << c.line;
    const std::optional<Reading> decoded = decode_reading_line(c.line);
    EXPECT_EQ(decoded.has_value(), c.reading) << c.line;
    if (decoded) {
      // The line is kept whole, even a trailing comma or a byte that the split skips.
      EXPECT_EQ(decoded->line, c.line);
      EXPECT_EQ(decoded->primary, decode_field(split_fields(c.line).primary));
      EXPECT_EQ(decoded->secondary, decode_field(split_fields(c.line).secondary));
      // Storing the decoded reading gives APP what the reply split gave it.
      const APPTYPE split = APP;
      // `split` is a copy, so clearing APP leaves it intact. Without the clearing, the texts from
      // split_reply would still be in place and the comparisons would pass even if store_reading
      // wrote nothing.
      APP.VAL1 = APP.UNIT1 = APP.MODE1 = APP.VAL2 = APP.UNIT2 = APP.MODE2 = "";
      store_reading(*decoded);
      EXPECT_EQ(APP.VAL1, split.VAL1);
      EXPECT_EQ(APP.UNIT1, split.UNIT1);
      EXPECT_EQ(APP.MODE1, split.MODE1);
      EXPECT_EQ(APP.VAL2, split.VAL2);
      EXPECT_EQ(APP.UNIT2, split.UNIT2);
      EXPECT_EQ(APP.MODE2, split.MODE2);
    }
    // For a reading, APP now holds what store_reading put there; for any other line it still holds
    // the markers. The same expected texts therefore cover both ways of filling APP.
    EXPECT_EQ(APP.VAL1, c.val1) << c.line;
    EXPECT_EQ(APP.UNIT1, c.unit1) << c.line;
    EXPECT_EQ(APP.MODE1, c.mode1) << c.line;
    EXPECT_EQ(APP.VAL2, c.val2) << c.line;
    EXPECT_EQ(APP.UNIT2, c.unit2) << c.line;
    EXPECT_EQ(APP.MODE2, c.mode2) << c.line;
  }
}

TEST(SplitReply, OneFieldAfterTwoEmptiesTheSecondary) {
  reset_program_state();
  // The two calls run without a reset between them, so the second has to remove the 50 Hz of the
  // first; otherwise an old secondary would stand beside a new primary.
  split_reply("+1.2345E+0 VDC, +50.000E+0 FREQ");
  split_reply("+2.0000E+0 VDC");
  EXPECT_EQ(APP.VAL1, "+2.0000");
  EXPECT_TRUE(APP.VAL2.empty());
  EXPECT_TRUE(APP.UNIT2.empty());
  EXPECT_TRUE(APP.MODE2.empty());
}

}  // namespace
}  // namespace dialwise
