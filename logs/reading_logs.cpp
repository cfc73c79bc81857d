// The reading log and the CSV file: created new at start with one time stamp (and a
// number when another monitor took that name in the same second), then one log line
// and one CSV record per reading, stamped with the reading's arrival. Each line is one
// write(2), so a program killed mid-reading never leaves a torn line behind; a line the
// file refused (a full disk) waits in memory, and the next write completes it before
// anything else, so both files hold the same readings, each line whole and once. A
// failing file asks the user at most once a minute; the readings go on meanwhile.
#include "logs/reading_logs.h"

#include <algorithm>
#include <deque>
#include <optional>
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

// Lines a file refused wait for it, whole; beyond this many (two hours of a meter at 20
// readings a second) the oldest that no write has begun go.
constexpr size_t kMostWaitingLines = 2 * 3600 * 20;
// A file that keeps failing asks the user again after this long at the earliest.
constexpr int64_t kAskAgainMs = 60 * 1000;

struct LogFile {
  const char* what;  // how the error report names the file
  std::string name;
  int handle = 0;                   // 0: not open (never created, or creating it failed)
  std::deque<std::string> waiting;  // lines not yet wholly in the file, oldest first
  size_t head_written = 0;          // bytes of the oldest waiting line already in it
  bool failing = false;             // its last write failed (or it never opened)
};

LogFile g_log{"the reading log", {}, 0, {}, 0, false};
LogFile g_csv{"the CSV file", {}, 0, {}, 0, false};
std::optional<int64_t> g_asked_ms;  // when a failing file last asked the user

// A fresh start has written nothing and holds no file (those of an earlier start
// belong to the services that opened them).
const StateReset g_reset([] {
  CSV_ROW = 0;
  for (LogFile* file : {&g_log, &g_csv}) {
    file->handle = 0;
    file->waiting.clear();
    file->head_written = 0;
    file->failing = false;
  }
  g_asked_ms.reset();
});

// Names tried for one file (the stamped one, then _2 to _100): far more than monitors
// started in one second in one directory.
constexpr int kMostNames = 100;

int64_t now_ms() { return platform::clock().monotonic_ms(); }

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
      file.failing = true;
      g_asked_ms = now_ms();
      raise_error(result, std::string("Creating ") + file.what + " " + file.name);
    }
    return n;
  }
  // Every name is taken: as any other file that cannot be created.
  file.handle = 0;
  file.failing = true;
  file.name = log_file_name(program, stamp, extension, number);
  g_asked_ms = now_ms();
  raise_error(kFileNotFound, std::string("Creating ") + file.what + " " + file.name);
  return number;
}

std::string writing_step(const LogFile& file) {
  return std::string("Writing ") + file.what + " " + file.name;
}

struct WriteFailure {
  int number;
  std::string step;
  std::string reason;  // the system's words
};

// Puts a line behind the file's waiting ones. At the bound the oldest line that no
// write has begun goes (one begun is completed first).
void add_line(LogFile& file, std::string line) {
  if (file.handle == 0) return;  // a file that never opened takes nothing
  if (file.waiting.size() >= kMostWaitingLines) {
    file.waiting.erase(file.waiting.begin() + (file.head_written > 0 ? 1 : 0));
  }
  file.waiting.push_back(std::move(line));
}

// Hands the file its waiting lines, oldest first, the rest of a line it took only in
// part before anything else. A file that failed to open answers with "Bad file name
// or number".
std::optional<WriteFailure> flush(LogFile& file) {
  if (file.handle == 0) {
    file.failing = true;
    return WriteFailure{kBadFileNameOrNumber, writing_step(file), {}};
  }
  while (!file.waiting.empty()) {
    const std::string& line = file.waiting.front();
    size_t written = 0;
    const int error = platform::files().write(
        file.handle, file.head_written == 0 ? line : line.substr(file.head_written), written);
    if (error != 0) {
      file.head_written += written;
      file.failing = true;
      return WriteFailure{error, writing_step(file), platform::files().last_write_failure()};
    }
    file.waiting.pop_front();
    file.head_written = 0;
  }
  file.failing = false;
  return std::nullopt;
}

// A failing file asks the user once, then again only after a quiet minute (counted
// from the last box, or its answer): in between the readings go on to the window and
// the page, and the title says the log is failing.
void report(const std::optional<WriteFailure>& failure) {
  if (!failure) return;
  const int64_t now = now_ms();
  if (g_asked_ms) {
    int64_t quiet_since = *g_asked_ms;
    if (const std::optional<int64_t> box = last_error_box_ms())
      quiet_since = std::max(quiet_since, *box);
    if (error_box_up() || now - quiet_since < kAskAgainMs) return;
  }
  g_asked_ms = now;
  raise_error(failure->number, failure->step, failure->reason);
}

void flush_both() {
  std::optional<WriteFailure> log_failure = flush(g_log);
  std::optional<WriteFailure> csv_failure = flush(g_csv);
  report(log_failure ? log_failure : csv_failure);
}

}  // namespace

int32_t csv_records_written() { return CSV_ROW; }

bool logs_failing() { return APP.LOGGING != 0 && (g_log.failing || g_csv.failing); }

void open_reading_logs() {
  const std::string stamp = stamp_text(platform::clock().local_time());
  const std::string program = APPNAME();
  // The CSV file takes the log's number, so the two names stay a pair.
  const int number = create(g_log, program, stamp, ".log", 1);
  create(g_csv, program, stamp, ".csv", number);
  add_line(g_csv, csv_header());
  if (g_csv.handle != 0) report(flush(g_csv));
}

void write_log_records(const Reading& reading) {
  // The moment the reading arrived, not the moment it is written: a line that waited
  // behind others (or behind an error box) keeps its own time.
  const LocalTime arrived = local_time_at(reading.arrived_wall);
  const std::string date = date_text(arrived);
  const std::string time = time_text(arrived);
  const DisplayReading& p = reading.primary;
  const DisplayReading& s = reading.secondary;
  add_line(g_log, log_line_start(date, time) + log_line_values(p.text, p.unit, s.text, s.unit));
  // Wraps to the negative numbers after 2^31 - 1 records instead of overflowing.
  CSV_ROW = static_cast<int32_t>(static_cast<uint32_t>(CSV_ROW) + 1u);
  add_line(g_csv, csv_record(CSV_ROW, date, time, p.text, p.unit, s.text, s.unit));
  flush_both();
}

void close_reading_logs() {
  for (LogFile* file : {&g_log, &g_csv}) {
    // What still waits gets a last chance; nobody is asked any more.
    if (file->handle != 0) flush(*file);
    if (file->handle != 0) platform::files().close(file->handle);
    file->handle = 0;
    file->waiting.clear();
    file->head_written = 0;
  }
}

}  // namespace dialwise
