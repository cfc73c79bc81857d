// Puts a reading into the six display fields, as the decoder would.
#pragma once

#include <string>

#include "core/base/app_state.h"

namespace dialwise::testing {

inline void set_reading(const std::string& value1, const std::string& unit1,
                        const std::string& mode1, const std::string& value2,
                        const std::string& unit2, const std::string& mode2) {
  APP.VAL1 = value1;
  APP.UNIT1 = unit1;
  APP.MODE1 = mode1;
  APP.VAL2 = value2;
  APP.UNIT2 = unit2;
  APP.MODE2 = mode2;
}

}  // namespace dialwise::testing
