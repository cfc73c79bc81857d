// The reading log and the CSV file: created new at start with one time stamp (and a
// number when another monitor took that name in the same second), then one log line
// and one CSV record per reading, stamped with the reading's arrival. Each log line and each record
// is one write(2), so a program killed mid-reading never leaves a torn line behind.
#include "logs/reading_logs.h"

#include <string>

#include "base/app_state.h"
#include "base/program_state.h"
#include "base/time_text.h"
#include "identity/error_report.h"
#include "identity/identity.h"
#include "logs/log_formats.h"
#include "platform/services.h"

namespace dialwise {

namespace {

int32_t CSV_ROW = 0;  // the number of the last record written, 0 before the first

struct LogFile {
  const char* what;  // how the error report names the file
  std::string name;
  int handle = 0;  // 0: not open (never created, or creating it failed)
};

LogFile g_log{"the reading log", {}, 0};
LogFile g_csv{"the CSV file", {}, 0};

// A fresh start has written nothing and holds no file (those of an earlier start
// belong to the services that opened them).
const StateReset g_reset([] {
  CSV_ROW = 0;
  g_log.handle = 0;
  g_csv.handle = 0;
});

// Names tried for one file (the stamped one, then _2 to _100): far more than monitors
// started in one second in one directory.
constexpr int kMostNames = 100;

// Creates the file under the first free name from `number` on (a number of 2 or more
// goes before the extension); a file that exists is never emptied. Returns the number
// of the name that was used (or tried, when creating failed).
int create(LogFile& file, const std::string& program, const std::string& stamp,
           const std::string& extension, int number) {
  if (file.handle != 0) platform::files().close(file.handle);
  file.handle = 0;
  for (int n = number; n < number + kMostNames; ++n) {
    file.name = log_file_name(program, stamp, extension, n);
    const int result = platform::files().create(file.name, file.handle);
    if (result == platform::kNameTaken) continue;
    if (result != 0) {
      file.handle = 0;
      raise_error(result, std::string("Creating ") + file.what + " " + file.name);
    }
    return n;
  }
  // Every name is taken: as any other file that cannot be created.
  file.handle = 0;
  file.name = log_file_name(program, stamp, extension, number);
  raise_error(kFileNotFound, std::string("Creating ") + file.what + " " + file.name);
  return number;
}

std::string writing_step(const LogFile& file) {
  return std::string("Writing ") + file.what + " " + file.name;
}

// A file that failed to open answers every write with "Bad file name or number".
void write_piece(const LogFile& file, const std::string& bytes) {
  if (file.handle == 0) {
    raise_error(kBadFileNameOrNumber, writing_step(file));
    return;
  }
  size_t written = 0;
  const int error = platform::files().write(file.handle, bytes, written);
  if (error != 0) raise_error(error, writing_step(file));
}

// The two halves of a log line go to the file in one write, so a program killed
// between them can't leave half a line behind. When that write fails, the halves
// still count as two writes: the first half's error is reported, then the second
// half is tried on its own. Only the part of it that did not reach the file is tried:
// a disk that filled in the middle of the line and was freed before the answer must
// not get the same bytes twice.
void write_log_line(const std::string& start, const std::string& values) {
  if (g_log.handle == 0) {
    write_piece(g_log, start);
    write_piece(g_log, values);
    return;
  }
  size_t written = 0;
  const int error = platform::files().write(g_log.handle, start + values, written);
  if (error == 0) return;
  raise_error(error, writing_step(g_log));
  const size_t values_written = written > start.size() ? written - start.size() : 0;
  if (values_written < values.size()) write_piece(g_log, values.substr(values_written));
}

}  // namespace

int32_t csv_records_written() { return CSV_ROW; }

void open_reading_logs() {
  const std::string stamp = stamp_text(platform::clock().local_time());
  const std::string program = APPNAME();
  // The CSV file takes the log's number, so the two names stay a pair.
  const int number = create(g_log, program, stamp, ".log", 1);
  create(g_csv, program, stamp, ".csv", number);
  write_piece(g_csv, csv_header());
}

void write_log_records(const Reading& reading) {
  // The moment the reading arrived, not the moment it is written: a line that waited
  // behind others (or behind an error box) keeps its own time.
  const LocalTime arrived = local_time_at(reading.arrived_wall);
  const std::string date = date_text(arrived);
  const std::string time = time_text(arrived);
  const DisplayReading& p = reading.primary;
  const DisplayReading& s = reading.secondary;
  write_log_line(log_line_start(date, time), log_line_values(p.text, p.unit, s.text, s.unit));

  // Wraps to the negative numbers after 2^31 - 1 records instead of overflowing.
  CSV_ROW = static_cast<int32_t>(static_cast<uint32_t>(CSV_ROW) + 1u);
  write_piece(g_csv, csv_record(CSV_ROW, date, time, p.text, p.unit, s.text, s.unit));
}

void close_reading_logs() {
  for (LogFile* file : {&g_log, &g_csv}) {
    if (file->handle != 0) platform::files().close(file->handle);
    file->handle = 0;
  }
}

}  // namespace dialwise
