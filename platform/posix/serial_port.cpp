// The real meter port on a Linux terminal device: port names to device paths,
// an exclusive raw open at 9600 8N1 without flow control, the count of waiting bytes,
// single-byte reads and writes (a write waits at most one second for the driver), and
// close.
#include "platform/posix/posix_services.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "core/base/errors.h"
#include "platform/port_names.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/errno_numbers.h"

namespace dialwise::platform::posix {
namespace {

constexpr int kWriteTimeoutMs = 1000;

// The device behind a port name: a /dev/ path as typed; COMn from the environment
// variable of the same name when it is set (COM3=/dev/ttyUSB0), else the n-th
// on-board UART, /dev/ttyS<n-1>. nullopt when the name names no port.
std::optional<std::string> device_path(const std::string& name) {
  if (name.compare(0, 5, "/dev/") == 0) return name;
  const std::optional<int> number = com_port_number(name);
  if (!number) return std::nullopt;
  if (std::optional<std::string> configured = process().environment(name)) return configured;
  return "/dev/ttyS" + std::to_string(*number - 1);
}

// The line settings the meter talks with, applied on top of what the driver has.
void make_meter_settings(termios& t) {
  cfsetispeed(&t, B9600);                  // the meter's fixed speed, both directions
  cfsetospeed(&t, B9600);
  t.c_cflag &= ~CSIZE;                     // eight data bits
  t.c_cflag |= CS8;
  t.c_cflag &= ~PARENB;                    // no parity bit
  t.c_cflag &= ~CSTOPB;                    // one stop bit
  t.c_cflag |= CLOCAL;                     // modem status lines do not gate the port
  t.c_cflag |= CREAD;                      // the receiver is on
  t.c_iflag &= ~INPCK;                     // no parity check on input
  t.c_iflag &= ~ISTRIP;                    // keep the eighth bit: bytes 128..255 pass
  t.c_iflag &= ~(INLCR | IGNCR | ICRNL);   // CR and LF arrive as sent: CR ends a line
  t.c_iflag &= ~PARMRK;                    // no 255 0 marks; a received 255 is not doubled
  t.c_iflag &= ~BRKINT;                    // a line break does not flush the queues
#ifdef IUCLC
  t.c_iflag &= ~IUCLC;                     // no case folding of the identification
#endif
  t.c_iflag &= ~IUTF8;                     // bytes are bytes, not UTF-8 characters
  // No flow control of any kind: the meter uses none, and a Linux terminal starts
  // with IXON on, which eats the bytes 17 and 19 the meter may send and lets a stray
  // 19 stop our output until a 17 comes.
  t.c_iflag &= ~(IXON | IXOFF | IXANY);    // no XON/XOFF either way
  t.c_cflag &= ~CRTSCTS;                   // no RTS/CTS: the meter's cable need not carry them
  t.c_oflag &= ~OPOST;                     // commands go out byte for byte (our own CR LF)
  t.c_lflag &= ~ICANON;                    // bytes are readable at once, not per line
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL);  // the meter's text is not sent back
  t.c_lflag &= ~ISIG;                      // control bytes are data, not signals
  t.c_lflag &= ~IEXTEN;                    // no literal-next or other extended input
  t.c_cc[VMIN] = 0;                        // a read returns whatever is there ...
  t.c_cc[VTIME] = 0;                       // ... at once, possibly nothing
  // A write that the driver still holds back (a wedged adapter) is bounded by the
  // write time-out.
}

// Whether the settings that matter took: tcsetattr succeeds when any of them did.
bool meter_settings_took(const termios& t) {
  return cfgetispeed(&t) == B9600 && cfgetospeed(&t) == B9600 &&
         (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & (PARENB | CSTOPB)) == 0 &&
         (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_oflag & OPOST) == 0 &&
         (t.c_iflag & (IXON | IXOFF | IXANY)) == 0 && (t.c_cflag & CRTSCTS) == 0;
}

class TerminalSerialPort final : public SerialPort {
 public:
  ~TerminalSerialPort() override { close(); }

  int open(const std::string& name) override {
    close();
    const std::optional<std::string> path = device_path(name);
    if (!path) return kFileNotFound;
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error_number(Operation::kOpenPort, errno);
    const int error = take_over(fd);
    if (error != 0) {
      ::close(fd);
      return error;
    }
    fd_ = fd;
    return 0;
  }

  int pending() override {
    if (fd_ < 0) return 0;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0) return 0;  // a hung-up or unplugged port
    return waiting > 0 ? waiting : 0;
  }

  int read_byte(unsigned char& byte) override {
    byte = 0;
    if (fd_ < 0) return kBadFileNameOrNumber;
    for (;;) {
      const ssize_t got = ::read(fd_, &byte, 1);
      if (got >= 0) return 0;  // none there (or end of file) reads as byte 0
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return error_number(Operation::kPortIo, errno);
    }
  }

  int write_byte(unsigned char byte) override {
    if (fd_ < 0) return kBadFileNameOrNumber;
    const int64_t deadline = clock().monotonic_ms() + kWriteTimeoutMs;
    for (;;) {
      const ssize_t put = ::write(fd_, &byte, 1);
      if (put == 1) return 0;
      if (put < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        return error_number(Operation::kPortIo, errno);
      }
      // The driver's output queue is full or held back by flow control: wait for room.
      const int64_t left = deadline - clock().monotonic_ms();
      if (left <= 0) return kDeviceUnavailable;
      pollfd wanted{fd_, POLLOUT, 0};
      const int ready = poll(&wanted, 1, static_cast<int>(left));
      if (ready < 0 && errno != EINTR) return error_number(Operation::kPortIo, errno);
      // The program is ending: it must not wait out the bound for this byte.
      if (ready < 0 && ending_signal_received()) return kDeviceUnavailable;
      if (ready > 0 && (wanted.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        return kDeviceUnavailable;
      }
    }
  }

  bool hung_up() override {
    if (fd_ < 0) return false;
    // A zero-time poll: the terminal reports a hang-up (the last opener of a
    // pseudo-terminal's master went away) or an error (a USB adapter unplugged).
    pollfd state{fd_, POLLIN, 0};
    if (poll(&state, 1, 0) < 0) return false;
    return (state.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  void close() override {
    if (fd_ < 0) return;
    // The exclusive flag belongs to the device, not to our descriptor: clear it so
    // the next user can open the port once we are gone.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the lock
    fd_ = -1;
  }

 private:
  // Makes a freshly opened descriptor the meter port: a terminal, ours alone, with
  // the meter's settings. 0 or the error number; the caller closes on failure.
  static int take_over(int fd) {
    if (!isatty(fd)) return kDeviceUnavailable;
    // TIOCEXCL keeps other users out but not root; the lock keeps out everyone who
    // opens the port the way we do.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return error_number(Operation::kOpenPort, errno);
    if (ioctl(fd, TIOCEXCL) != 0) return kDeviceUnavailable;
    const int error = apply_meter_settings(fd);
    if (error != 0) ioctl(fd, TIOCNXCL);  // we set it, so we take it back
    return error;
  }

  static int apply_meter_settings(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return kDeviceUnavailable;
    make_meter_settings(settings);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) return kDeviceUnavailable;
    termios now{};
    if (tcgetattr(fd, &now) != 0 || !meter_settings_took(now)) return kDeviceUnavailable;
    return 0;
  }

  int fd_ = -1;
};

}  // namespace

SerialPort& posix_serial_port() {
  static TerminalSerialPort port;
  return port;
}

}  // namespace dialwise::platform::posix
