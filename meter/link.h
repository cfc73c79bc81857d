// The wire to the meter, below the meter's kind: opened by the port's name with the
// kind's line settings, read a block at a time, written to, watched for a hang-up and
// waited on by the main loop. The serial port is the first link; another wire (a
// network socket, a recorded run) is another Link, chosen by the port's name in
// link_for, and nothing above this interface changes for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line_settings.h"
#include "platform/waiting.h"

namespace dialwise {

class Link {
 public:
  virtual ~Link() = default;
  // 0, or the error number of the failed open; nothing stays open on failure.
  virtual int open(const std::string& name, const platform::LineSettings& line) = 0;
  // Appends what has arrived to `into`, in one read, without waiting. 0 or the error
  // number of a refused read; a wire that has gone reads as nothing (hung_up tells).
  virtual int read_available(std::string& into) = 0;
  // Sends the bytes; each failure goes to on_error with its error number, and what
  // can still go goes (a serial port writes byte by byte, so one bad byte loses only
  // itself).
  virtual void write(std::string_view bytes, const std::function<void(int error)>& on_error) = 0;
  // The far end has gone (hung up, unplugged, closed).
  virtual bool hung_up() = 0;
  virtual void close() = 0;
  // What wakes the main loop for this wire's bytes; nothing while closed, or when the
  // wire must be looked at after a short time instead.
  virtual std::optional<platform::Waitable> waitable() = 0;
};

// The serial port of the installed services as a link.
Link& serial_link();

// The link that serves a port name: the serial port, for every name.
Link& link_for(const std::string& port_name);

// The link the meter is on: the one last chosen by open_meter_link (the serial link
// before any).
Link& meter_wire();

// Chooses the link for the port name, opens it with these settings and makes it the
// meter's wire. 0 or the error number of the failed open.
int open_meter_link(const std::string& port_name, const platform::LineSettings& line);

}  // namespace dialwise
