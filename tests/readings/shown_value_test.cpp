// The scale and the zero of the primary display: what the window shows, and when
// each applies.
#include "readings/shown_value.h"

#include <gtest/gtest.h>

#include "base/program_state.h"

namespace dialwise {
namespace {

DisplayReading meter(const std::string& text, double value, const std::string& unit,
                     const std::string& prefix = "", const std::string& mode = "DC") {
  DisplayReading d;
  d.text = text;
  d.unit = prefix + unit;
  d.base_unit = unit;
  d.prefix = prefix;
  d.mode = mode;
  d.present = true;
  d.value = value;
  return d;
}

DisplayReading overloaded(const std::string& unit) {
  DisplayReading d = meter("+OL", 0, unit);
  d.value.reset();
  d.overload = true;
  return d;
}

class ShownValue : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

TEST_F(ShownValue, WithNothingSetTheMetersDisplayIsShownAsItIs) {
  const DisplayReading raw = meter("+1.2345", 1.2345, "V");
  EXPECT_EQ(shown_display(raw), raw);
  EXPECT_FALSE(scale_applies(raw));
  EXPECT_FALSE(zero_applies(raw));
}

TEST_F(ShownValue, AScaleAppliesToTheUnitItFirstMet) {
  shown_settings().scale = ScaleSetting{10, 0, "A", ""};
  // 12.5 mV across a 0.1 ohm shunt: 125 mA.
  const DisplayReading shown = shown_display(meter("+12.500", 0.0125, "V", "m"));
  EXPECT_EQ(shown.text, "+125.00");
  EXPECT_EQ(shown.unit, "mA");
  EXPECT_EQ(shown.base_unit, "A");
  EXPECT_EQ(shown.mode, "DC");
  ASSERT_TRUE(shown.value.has_value());
  EXPECT_DOUBLE_EQ(*shown.value, 0.125);
  // An overload stays OL, in the scaled unit.
  const DisplayReading ol = shown_display(overloaded("V"));
  EXPECT_EQ(ol.text, "+OL");
  EXPECT_EQ(ol.unit, "A");
  EXPECT_FALSE(ol.value.has_value());
  // Ohms are not what the scale was for.
  const DisplayReading ohms = meter("+100.00", 100, "\xEA");
  EXPECT_EQ(shown_display(ohms), ohms);
}

TEST_F(ShownValue, GainAndOffsetMakeASensorsUnit) {
  shown_settings().scale = ScaleSetting{2.5, -1.25, "bar", ""};  // 0.5 V is 0 bar
  const DisplayReading shown = shown_display(meter("+4.5000", 4.5, "V"));
  EXPECT_EQ(shown.text, "+10.000");
  EXPECT_EQ(shown.unit, "bar");
  const DisplayReading below = shown_display(meter("+0.1000", 0.1, "V"));
  EXPECT_EQ(below.text, "-1.0000");
}

TEST_F(ShownValue, AZeroShowsTheDifferenceUntilTheUnitOrModeChanges) {
  const DisplayReading leads = meter("+0.2000", 0.2, "\xEA");
  ASSERT_TRUE(toggle_zero(leads));
  const DisplayReading part = meter("+10.200", 10.2, "\xEA");
  EXPECT_TRUE(zero_applies(part));
  EXPECT_EQ(shown_display(part).text, "+10.000");
  EXPECT_EQ(shown_display(meter("+0.1500", 0.15, "\xEA")).text, "-50.000");
  EXPECT_EQ(shown_display(meter("+0.1500", 0.15, "\xEA")).unit, "m\xEA");
  // An overload stays OL.
  DisplayReading ol = overloaded("\xEA");
  EXPECT_EQ(shown_display(ol).text, "+OL");
  // Another mode clears it; coming back does not bring it back.
  follow_zero(meter("+1.0000", 1.0, "V", "", "AC"));
  EXPECT_FALSE(shown_settings().zero.has_value());
  EXPECT_EQ(shown_display(part), part);
  // Pressed twice, it is off again; with nothing to take it stays off.
  ASSERT_TRUE(toggle_zero(part));
  ASSERT_TRUE(toggle_zero(part));
  EXPECT_FALSE(shown_settings().zero.has_value());
  EXPECT_FALSE(toggle_zero(ol));
}

TEST_F(ShownValue, AZeroOfAScaledReadingIsInTheScaledUnit) {
  shown_settings().scale = ScaleSetting{10, 0, "A", ""};
  ASSERT_TRUE(toggle_zero(meter("+1.0000", 0.001, "V", "m")));  // 10 mA of offset
  const DisplayReading shown = shown_display(meter("+3.0000", 0.003, "V", "m"));
  EXPECT_EQ(shown.text, "+20.000");
  EXPECT_EQ(shown.unit, "mA");
}

}  // namespace
}  // namespace dialwise
