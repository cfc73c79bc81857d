// The capture format: every byte on the meter's line with its time, as text a person
// can read and diff. The program (--capture), the simulator and a replay share it.
//
//   # dialwise capture 1
//   0.000 > *IDN?\r\n
//   21.408 < FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n
//   1022.117 < +1.2345E+0 VDC\r\n
//
// The first line names the format and its version. Then one event per line: the time
// since the start in milliseconds with three decimals, the direction (">" to the
// meter, "<" from the meter) and the bytes of one read or one write. Printable ASCII
// stands as it is; a backslash is doubled, CR and LF are \r and \n, any other byte
// is \xNN (two lower-case hex digits), and a space at either end of the bytes is \x20
// so that editors and diff cannot lose it. Lines beginning with "#" after the first
// are comments; empty lines are skipped. Line ends may be LF or CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialwise {

enum class CaptureDirection : uint8_t {
  kToMeter,    // ">": what the program wrote
  kFromMeter,  // "<": what the program read
};

struct CaptureEvent {
  int64_t at_us = 0;  // since the start of the capture
  CaptureDirection direction = CaptureDirection::kFromMeter;
  std::string bytes;  // never empty
  bool operator==(const CaptureEvent&) const = default;
};

// The first line of a capture, with its line end.
std::string capture_header_line();
// One event as one line, with its line end. A time before the start counts as 0.
std::string format_capture_event(const CaptureEvent& event);
// The pieces of a line: "12.345", and the bytes escaped.
std::string format_capture_time(int64_t at_us);
std::string escape_capture_bytes(std::string_view bytes);

// Reads a capture one line at a time (for a replay that does not hold the whole file),
// checking the header, each event's form and that time never goes back.
class CaptureLineReader {
 public:
  enum class Kind : uint8_t { kNothing, kEvent, kError };
  struct Result {
    Kind kind = Kind::kNothing;  // kNothing: the header, a comment or an empty line
    CaptureEvent event;          // with kEvent
    std::string error;           // with kError: "line 7: ..." (one line)
  };
  // One line without its LF (a CR before it is allowed).
  Result read_line(std::string_view line);
  // Lines read so far.
  int line_number() const { return line_; }

 private:
  int line_ = 0;
  int64_t last_us_ = 0;
};

struct CaptureFile {
  std::vector<CaptureEvent> events;  // up to the first malformed line
  std::string error;                 // the first malformed line, or empty
  // The file ends in a line without its line end that does not read as an event, as
  // when the writer was stopped in the middle of it: the line is left out, and that is
  // no error. (A last line without a line end that reads well is kept.)
  bool torn_last_line = false;
};

// A whole capture file.
CaptureFile read_capture(std::string_view text);

}  // namespace dialwise
