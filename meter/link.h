// The wire to the meter, below the meter's kind: opened by the port's name with the
// kind's line settings, read a block at a time, written to, watched for a hang-up and
// waited on by the main loop. The serial port is one link, a network server another
// (a recorded run a third); link_for chooses by the port's name, and nothing above
// this interface changes for it.
#pragma once

#include <cstdint>
#include <functional>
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
  // What wakes the main loop for this wire: its bytes, and the moment it must be
  // looked at when the system cannot wake the loop for it.
  virtual void add_waits(platform::WaitSet& set, int64_t now_ms) = 0;

  // A wire that takes time to come up after a successful open (a connection to a
  // network server) is opening until it can carry the meter's bytes, or fails with
  // failure() saying why; advance() takes the step that is due and never waits. A
  // serial port is ready as soon as it is open.
  enum class Readiness : uint8_t { kOpening, kReady, kFailed };
  virtual Readiness advance(int64_t /*now_ms*/) { return Readiness::kReady; }
  // One line: why the last open or the coming up failed ("connection refused"); empty
  // when the error number says it all.
  virtual std::string failure() const { return {}; }
};

// The serial port of the installed services as a link.
Link& serial_link();

// Whether the name is a port URL (socket://, rfc2217://, replay: and the like) rather
// than a serial port's name: a URL is taken as typed, never capitalised.
bool is_port_url(std::string_view name);

// What a port name stands for: a COMn whose environment variable holds a port URL
// (COM3=socket://bench-pi:3000) stands for that URL; any other name for itself.
std::string port_target(const std::string& port_name);

// The link that serves a port name: the replay for replay:, the network link for the
// other URLs (socket://, rfc2217://; also through a COMn variable), the USB-TMC link
// for /dev/usbtmcN, the serial port for everything else.
Link& link_for(const std::string& port_name);

// The link the meter is on: the one last chosen by open_meter_link (the serial link
// before any).
Link& meter_wire();

// Chooses the link for the port name, opens it with these settings and makes it the
// meter's wire. 0 or the error number of the failed open.
int open_meter_link(const std::string& port_name, const platform::LineSettings& line);

}  // namespace dialwise
