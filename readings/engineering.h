// A quantity in base units written the way a meter's display would: five significant
// digits and an engineering prefix (1.2345 mV, 230.12 V, 10.000 kΩ). Pure; the text
// is code page 437 like every display text (the micro prefix is byte 230).
#pragma once

#include <string>

namespace dialwise {

// value in base units, unit without prefix ("V", byte 234, "Hz"). Negative values
// carry a minus sign, others none.
std::string engineering_text(double value, const std::string& unit);

}  // namespace dialwise
