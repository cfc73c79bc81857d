// Table mode: one time-stamped row per reading under the fixed header row.
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

// The header row, exactly 57 characters.
inline constexpr char kTableHeader[] =
    "    Date       Time      Value1  Unit1    Value2  Unit2  ";

// The text row on which the last table row ended, 0 before the first.
extern int16_t ROWPOS;

// Appends the row of the current reading below the header, scrolling at the bottom.
void table_row();

}  // namespace dialwise
