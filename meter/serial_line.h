// The line to the meter: commands out with CR LF, and the bytes that come back read a
// block at a time, cut into lines (each stamped with the arrival of the block that
// completed it) and handed out one per call; and CONNECT, which opens the port and
// identifies the meter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/local_time.h"
#include "meter/line_framing.h"
#include "meter/meter_kind.h"
#include "platform/line_settings.h"

namespace dialwise::SER {

// An unfinished line keeps at most this many bytes; the rest up to its CR is dropped.
inline constexpr size_t kMaxLineBytes = dialwise::kMaxLineBytes;

// Sends the command followed by CR LF.
void SEND(const std::string& command);

// Sends the bytes as they are (a command that carries its own terminator).
void SEND_BYTES(const std::string& bytes);

// How the lines are cut from the next byte on: the line end of the meter's kind.
void set_line_end(LineEnd end);

// The next complete reply line without its CR, or empty when none has arrived. Reads
// the wire only when no complete line is waiting already; never waits.
std::string RECEIVE();

// A complete line and the moment the read that completed it took its last byte.
struct ReceivedLine {
  std::string bytes;
  int64_t arrived_ms = 0;
  WallTime arrived_wall;
};

// One read of what waits on the wire: the lines it completes join those waiting,
// stamped with the moment of the read. True when any bytes came.
bool read_waiting();
// The oldest complete line with its arrival, without reading the wire; false when
// none is waiting.
bool take_line(ReceivedLine& line);
// Whether complete lines wait to be taken (read already, so the wire will not tell).
bool lines_waiting();

// What CONNECT needs of the screen: its progress text printed at the cursor, and
// pauses during which the window stays served. It also hears why the port could not
// be opened, for a caller that goes on to another port.
class ConnectProgress {
 public:
  virtual ~ConnectProgress() = default;
  virtual void print(const std::string& text, bool line_end) = 0;
  virtual void pause(double seconds) = 0;
  virtual void open_failed(int /*error_number*/) {}
  // The port opened but no meter identified itself: the first line something else
  // answered, or empty when nothing answered at all.
  virtual void not_identified(const std::string& /*other_reply*/) {}
};

// Forgets the partly received line and the lines not taken yet: the port they came
// from was closed under them.
void discard_partial_line();
// Reads and drops whatever waits on the wire, so old bytes never become reply lines.
void discard_waiting_input();

// Opens the port with the kind's line settings, identifies the meter (APP.IDENT) and
// sends it the kind's set-up commands, printing its progress. -1 on success (the port
// stays open), 0 on failure (the port is closed).
int16_t CONNECT(const std::string& port, ConnectProgress& progress,
                const MeterKind& kind = program_meter_kind());

// CONNECT listening for any of the kinds, with these line settings: the kind that
// answers becomes the program's (set_program_meter_kind) and cuts the lines from then
// on. While several listen, CR and LF both end a line.
int16_t CONNECT_ANY(const std::string& port, ConnectProgress& progress,
                    std::span<const MeterKind* const> kinds, const platform::LineSettings& line);

}  // namespace dialwise::SER
