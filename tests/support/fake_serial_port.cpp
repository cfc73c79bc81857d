// The scripted serial port for tests.
#include "tests/support/fake_serial_port.h"

#include <algorithm>

#include "base/errors.h"
#include "platform/services.h"

namespace dialwise::testing {

// Incoming bytes wait in scheduled_ until the clock reaches their time; a read then moves them to
// arrived_ and hands out at most read_limit of them. Writing a complete command schedules its
// reply along the same path, so a delayed reply is only seen by a read made once its time has
// come.
int FakeSerialPort::open(const std::string& name, const platform::LineSettings& settings) {
  opened.push_back(name);
  line = settings;
  const auto named_error = open_errors.find(name);
  // An entry for the name wins even when it is 0, so one port can open while open_error fails the
  // rest.
  const int error = named_error != open_errors.end() ? named_error->second : open_error;
  if (error != 0) return error;
  is_open = true;
  open_name = name;
  return 0;
}

void FakeSerialPort::arrive(const std::string& bytes) { arrive_after(0, bytes); }

void FakeSerialPort::arrive_after(int64_t delay_ms, const std::string& bytes) {
  const int64_t at = platform::clock().monotonic_ms() + delay_ms;
  // upper_bound puts bytes behind those due at the same time: with 100, 100, 200 queued, a new 100
  // goes third.
  const auto later =
      std::upper_bound(scheduled_.begin(), scheduled_.end(), at,
                       [](int64_t time, const Arrival& arrival) { return time < arrival.at_ms; });
  scheduled_.insert(later, Arrival{at, bytes});
}

void FakeSerialPort::take_arrivals() {
  const int64_t now = platform::clock().monotonic_ms();
  while (!scheduled_.empty() && scheduled_.front().at_ms <= now) {
    arrived_ += scheduled_.front().bytes;
    scheduled_.pop_front();
  }
}

int FakeSerialPort::read_available(std::string& into) {
  ++read_calls;
  if (!is_open) return kBadFileNameOrNumber;
  if (read_error != 0) return read_error;
  // Returns before take_arrivals, so scheduled bytes stay where they are.
  if (unplugged) return 0;
  take_arrivals();
  const size_t taken = std::min(arrived_.size(), read_limit);
  into.append(arrived_, 0, taken);
  arrived_.erase(0, taken);
  return 0;
}

int FakeSerialPort::write_byte(unsigned char byte) {
  // Counted before the checks, so a write to a closed port uses up a number of failing_writes too.
  const int call = write_calls++;
  if (!is_open) return kBadFileNameOrNumber;
  if (failing_writes.count(call) != 0) return write_error;
  written.push_back(static_cast<char>(byte));
  // A command is complete with its CR LF: a meter that knows it answers at once.
  if (written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0) {
    // Starting at size - 3 skips the CR LF just written: in "A\r\nB\r\n" (6 bytes) the search
    // finds 1, and the command is the 1 byte at 3, "B".
    const size_t start = written.rfind("\r\n", written.size() - 3);
    const std::string command =
        written.substr(start == std::string::npos ? 0 : start + 2,
                       written.size() - 2 - (start == std::string::npos ? 0 : start + 2));
    const auto reply = replies.find(command);
    if (reply != replies.end() && silent.count(open_name) == 0)
      arrive_after(reply_delay_ms, reply->second);
  }
  return 0;
}

void FakeSerialPort::close() {
  ++close_calls;
  if (!is_open) return;
  is_open = false;
  arrived_.clear();  // the driver's queue goes with the handle
}

}  // namespace dialwise::testing
