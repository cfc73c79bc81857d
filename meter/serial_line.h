// The serial line to the meter: sending a command, receiving reply lines without
// waiting, and connecting (open, identify, switch to reading format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dialwise::SER {

// An unfinished line keeps at most this many bytes; the rest up to its CR is dropped.
constexpr size_t kMaxLineBytes = 4096;

// Sends the command followed by CR LF, one byte at a time.
void SEND(const std::string& command);

// The next complete reply line without its CR, or empty when none has arrived.
std::string RECEIVE();

// What CONNECT needs of the screen: its progress text printed at the cursor, and
// pauses during which the window stays served. It also hears why the port could not
// be opened, for a caller that goes on to another port.
class ConnectProgress {
 public:
  virtual ~ConnectProgress() = default;
  virtual void print(const std::string& text, bool line_end) = 0;
  virtual void pause(double seconds) = 0;
  virtual void open_failed(int /*error_number*/) {}
};

// True for the meter's answer to "*IDN?": a line that begins with "FLUKE, ".
bool is_identification(const std::string& reply);
// The identification in that answer: from the space after "FLUKE," up to the first
// control byte (bytes 128..255 count as printable).
std::string identification(const std::string& reply);

// Forgets the partly received line: the port it came from was closed under it.
void discard_partial_line();
// Reads and drops whatever waits in the port, so old bytes never become reply lines.
void discard_waiting_input();

// Opens the port, identifies the meter (APP.IDENT) and sends "FORMAT 2", printing
// its progress. -1 on success (the port stays open), 0 on failure (the port is closed).
int16_t CONNECT(const std::string& port, ConnectProgress& progress);

}  // namespace dialwise::SER
