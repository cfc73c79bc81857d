// The meter's serial port: open raw at 9600 8N1, the count of waiting bytes,
// single-byte read and write, close. One process-wide port.
#pragma once

#include <string>

namespace dialwise::platform {

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens the named port (COMn, or a /dev/ path as typed). 0 on success, else the
  // error number of the failed open; nothing stays open on failure.
  virtual int open(const std::string& name) = 0;
  // Bytes waiting in the driver's input queue; 0 when the port cannot be queried.
  virtual int pending() = 0;
  // Takes one byte without waiting; 0 or an error number.
  virtual int read_byte(unsigned char& byte) = 0;
  // Hands one byte to the driver; 0 or an error number.
  virtual int write_byte(unsigned char byte) = 0;
  // True when the device behind the open port has gone: the far end hung up, or the
  // adapter was pulled. False while the port is not open.
  virtual bool hung_up() = 0;
  // Releases the port; nothing happens when it is not open.
  virtual void close() = 0;
};

}  // namespace dialwise::platform
