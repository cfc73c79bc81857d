// The meter's serial port: opened raw with the line settings of the meter's kind, read
// a block at a time without waiting, written byte by byte, watched for a hang-up, and
// waited on by the main loop. One process-wide port.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/line_settings.h"
#include "platform/waiting.h"

namespace dialwise::platform {

// One read takes at most this much of what waits in the driver.
inline constexpr size_t kPortReadBytes = 4096;

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens the named port (COMn, or a /dev/ path as typed) with these settings. 0 on
  // success, else the error number of the failed open; nothing stays open on failure.
  virtual int open(const std::string& name, const LineSettings& line) = 0;
  // Appends to `into` what has arrived (at most kPortReadBytes), in one read and
  // without waiting: nothing when nothing is there. 0, or the error number of a read
  // the system refused. A port whose device has gone reads as nothing; hung_up()
  // tells it apart.
  virtual int read_available(std::string& into) = 0;
  // Hands one byte to the driver; 0 or an error number.
  virtual int write_byte(unsigned char byte) = 0;
  // True when the device behind the open port has gone: the far end hung up, or the
  // adapter was pulled. False while the port is not open.
  virtual bool hung_up() = 0;
  // Releases the port; nothing happens when it is not open.
  virtual void close() = 0;
  // What wakes the main loop when bytes arrive (or the port hangs up); nothing while
  // the port is closed, or where the system offers no such wait: the loop then looks
  // again after a short time.
  virtual std::optional<Waitable> waitable() = 0;
};

}  // namespace dialwise::platform
