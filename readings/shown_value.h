// What the primary display shows when the user asked for more than the meter's
// number: a scale (GAIN x reading + OFFSET in a unit of the user's, for a shunt or a
// sensor) and a zero (the difference from a reference the user took, marked REL).
// The scale comes first, so a zero taken of a scaled reading is in the scaled unit.
// The logs and the CSV file never see these: they keep what the meter sent. The
// limits, the statistics and the trend follow the shown value. One setting per
// program, reset with the rest of the program's state.
#pragma once

#include <optional>
#include <string>

#include "base/reading.h"

namespace dialwise {

struct ScaleSetting {
  double gain = 1;
  double offset = 0;
  std::string unit;        // what the scaled value is in ("A", "bar"), code page 437
  std::string applies_to;  // the meter's base unit it was first applied to; empty: none yet
};

struct ZeroSetting {
  double reference = 0;  // in the unit below, as the display showed it
  std::string unit;      // base unit of the shown value when the zero was taken
  std::string mode;      // and the meter's mode
};

struct ShownSettings {
  std::optional<ScaleSetting> scale;
  std::optional<ZeroSetting> zero;
};

ShownSettings& shown_settings();

// The primary display as scaled (when the scale applies to its unit), without the
// zero. A reading in the scale's unit binds the scale to that unit when it is not yet
// bound.
DisplayReading scaled_display(const DisplayReading& raw);
bool scale_applies(const DisplayReading& raw);

// The primary display as the window shows it: scaled, then less the zero's reference
// (when the zero was taken in this unit and mode). An overload stays OL; a display
// without a number stays as it is.
DisplayReading shown_display(const DisplayReading& raw);
bool zero_applies(const DisplayReading& raw);

// A reading of the meter (or the unit after a scale) in the shown form: text with
// its sign ("+1.2345", "-12.000"), unit with its prefix ("mA"), value in base units.
DisplayReading derived_display(double value, const std::string& base_unit, const std::string& mode);

// Follows a new reading: a change of the meter's unit or mode clears the zero.
void follow_zero(const DisplayReading& raw);

// Z: takes the shown value as the reference, or clears the zero that is set. False
// when there is nothing to take (no number on show).
bool toggle_zero(const DisplayReading& raw);

}  // namespace dialwise
