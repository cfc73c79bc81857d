// IPv4 TCP sockets for the web server. Handles are small non-zero integers; 0 always
// stands for none or failure. No operation raises an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/waiting.h"

namespace dialwise::platform {

class Sockets {
 public:
  virtual ~Sockets() = default;
  // A non-blocking listener on all local addresses; 0 on any failure.
  virtual int open_listener(int port) = 0;
  // One pending connection, non-blocking; 0 when none is pending.
  virtual int accept(int listener) = 0;
  // What has arrived on a connection, at most max_bytes of it, without waiting; and
  // whether the client has finished sending (its end closed) or the connection failed.
  struct Received {
    std::string bytes;
    bool ended = false;
  };
  virtual Received receive(int connection, size_t max_bytes) = 0;
  // Hands over as much as the connection takes now, without waiting: the number of
  // bytes taken (0 when its buffer is full), or -1 when the connection has failed.
  virtual long send_some(int connection, std::string_view bytes) = 0;
  // Shuts down both directions and releases the handle.
  virtual void close(int handle) = 0;
  // Adds to the set what wakes the main loop when the socket has something to read
  // (a listener: a connection to accept; a connection: bytes, or its end) or, with
  // `write`, room for bytes to send. A condition that holds already makes the set due
  // at once.
  virtual void add_waits(int handle, bool read, bool write, WaitSet& set) = 0;
};

}  // namespace dialwise::platform
