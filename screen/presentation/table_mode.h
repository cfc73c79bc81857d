// Table mode: one time-stamped row per reading under the fixed header row.
#pragma once

#include <cstdint>
#include <string>

#include "base/reading.h"

namespace dialwise {

// The text screen's width in columns: the start screens and table mode, whose header
// row fills it exactly.
inline constexpr int kTextColumns = 57;

// The header row, exactly kTextColumns characters.
inline constexpr char kTableHeader[] = "    Date       Time      Value1  Unit1    Value2  Unit2  ";
static_assert(sizeof kTableHeader - 1 == kTextColumns);

// The value part of a row: the value as a field of 7, a space, the unit and the mode
// whole ("+1.2345 mV DC").
std::string table_value_part(const std::string& value, const std::string& unit,
                             const std::string& mode);

// The text row on which the last table row ended (ROWPOS), 0 before the first.
int16_t table_row_position();

// Appends the reading's row below the header, scrolling at the bottom; its date and
// time are those of the reading's arrival.
void table_row(const Reading& reading);

}  // namespace dialwise
