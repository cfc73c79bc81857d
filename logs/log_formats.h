// The texts of a reading as the reading log and the CSV file hold them: the log line
// halves, the CSV record and the log file names. Pure functions; dates and times come
// in as texts (base/time_text.h), read by the caller.
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

// The reading log line in its two halves: date, space, time, two spaces (21 bytes);
// then the values and units in fixed fields and the line end (35 bytes + CR LF).
std::string log_line_start(const std::string& date, const std::string& time);
std::string log_line_values(const std::string& val1, const std::string& unit1,
                            const std::string& val2, const std::string& unit2);

// The CSV file's first line, with its line end.
std::string csv_header();

// One CSV record with its line end. The record number is written as a signed
// decimal with a space for the plus sign, then a space. Texts are written as the
// meter sent them; one that holds a comma, a double quote, CR or LF is put in
// double quotes (inner quotes doubled) so it stays one field.
std::string csv_record(int32_t number, const std::string& date, const std::string& time,
                       const std::string& val1, const std::string& unit1, const std::string& val2,
                       const std::string& unit2);

// A CSV field: the text unchanged, or quoted when it would break the record.
std::string csv_field(const std::string& text);

// "<program>_<stamp>.log" and ".csv": no directory, so they land in the working one.
// A number of 2 or more goes before the extension ("<program>_<stamp>_2.log"): the
// name a log takes when a monitor started in the same second holds the first one.
std::string log_file_name(const std::string& program, const std::string& stamp,
                          const std::string& extension, int number = 1);

}  // namespace dialwise
