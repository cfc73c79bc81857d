// The two reading logs: a fixed-width log and a CSV file, named after the program
// and the start time, written piece by piece without buffering.
#pragma once

#include <cstdint>

#include "base/reading.h"

namespace dialwise {

// The number of the last record written to the CSV file (CSV_ROW), 0 before the first.
int32_t csv_records_written();

// Creates both files in the working directory and writes the CSV header. A name
// that exists is never emptied: the pair then takes "_2", "_3", ... before the
// extension. Failures go through the default error report.
void open_reading_logs();

// Appends the reading: one log line and one CSV record, both with the local date and
// time at which the reading arrived.
void write_log_records(const Reading& reading);

// Closes both files (the end of the program).
void close_reading_logs();

}  // namespace dialwise
