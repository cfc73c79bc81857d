// The scale and the zero, applied to the primary display.
#include "readings/shown_value.h"

#include "base/program_state.h"
#include "readings/engineering.h"

namespace dialwise {
namespace {

// Turns the meter's primary display into the one on show, scaling it first and then subtracting
// the zero's reference. shown_display runs both steps, while toggle_zero takes or clears the
// reference and follow_zero drops one that no longer fits. All work on g_settings, and even
// scaled_display writes to it when it binds a scale.
ShownSettings g_settings;
const StateReset g_reset([] { g_settings = ShownSettings(); });

// The unit of the scaled value: the scale's own, or the meter's when there is none.
std::string scaled_unit(const DisplayReading& raw) {
  return scale_applies(raw) ? g_settings.scale->unit : raw.base_unit;
}

}  // namespace

ShownSettings& shown_settings() { return g_settings; }

DisplayReading derived_display(double value, const std::string& base_unit,
                               const std::string& mode) {
  DisplayReading d;
  const std::string text = engineering_text(value, base_unit);
  const size_t space = text.find(' ');
  const std::string digits = text.substr(0, space);
  d.text = digits.starts_with("-") ? digits : "+" + digits;
  d.unit = space == std::string::npos ? base_unit : text.substr(space + 1);
  // What precedes the base unit is the prefix: "mV" with base unit "V" gives 2 - 1 = 1 byte, "m".
  // This needs d.unit to end in base_unit.
  d.prefix = d.unit.substr(0, d.unit.size() - base_unit.size());
  d.base_unit = base_unit;
  d.mode = mode;
  d.present = true;
  d.value = value;
  return d;
}

bool scale_applies(const DisplayReading& raw) {
  if (!g_settings.scale || !raw.present) return false;
  if (!raw.value && !raw.overload) return false;
  const ScaleSetting& s = *g_settings.scale;
  return s.applies_to.empty() || s.applies_to == raw.base_unit;
}

DisplayReading scaled_display(const DisplayReading& raw) {
  if (!scale_applies(raw)) return raw;
  ScaleSetting& s = *g_settings.scale;
  // From here on, readings in another base unit pass through unscaled.
  if (s.applies_to.empty()) s.applies_to = raw.base_unit;
  // There is no number to compute with, so only the unit changes.
  if (raw.overload) {
    DisplayReading d = raw;
    d.unit = d.base_unit = s.unit;
    d.prefix.clear();
    return d;
  }
  // With gain 100, offset 0 and unit "A", a raw 0.05 V becomes 5 A.
  return derived_display(s.gain * *raw.value + s.offset, s.unit, raw.mode);
}

bool zero_applies(const DisplayReading& raw) {
  if (!g_settings.zero) return false;
  // Compared in the scaled unit, because the reference was taken after scaling.
  return g_settings.zero->unit == scaled_unit(raw) && g_settings.zero->mode == raw.mode;
}

DisplayReading shown_display(const DisplayReading& raw) {
  DisplayReading scaled = scaled_display(raw);
  if (!zero_applies(raw) || !scaled.value) return scaled;
  // With reference 1.5, a scaled 1.2 shows as -0.3.
  return derived_display(*scaled.value - g_settings.zero->reference, scaled.base_unit, scaled.mode);
}

void follow_zero(const DisplayReading& raw) {
  if (!g_settings.zero || !raw.present) return;
  // A display with neither number nor overload does not clear the zero.
  if (!raw.value && !raw.overload) return;
  if (!zero_applies(raw)) g_settings.zero.reset();
}

bool toggle_zero(const DisplayReading& raw) {
  // Clearing comes first, so it works even with no number on show.
  if (g_settings.zero) {
    g_settings.zero.reset();
    return true;
  }
  const DisplayReading scaled = scaled_display(raw);
  if (!scaled.value) return false;
  g_settings.zero = ZeroSetting{*scaled.value, scaled.base_unit, raw.mode};
  return true;
}

}  // namespace dialwise
