// The real meter port on a Linux terminal device: port names to device paths, an
// exclusive raw open with the meter kind's line settings, reads of whatever waits in
// one read(2), single-byte writes (a write waits at most one second for the driver),
// the descriptor for the main loop's poll(), and close.
#include "platform/posix/platform_services.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "base/errors.h"
#include "platform/port_names.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/error_numbers.h"

namespace dialwise::platform::posix {
namespace {

constexpr int kWriteTimeoutMs = 1000;

// The device behind a port name: a path as typed; COMn from the environment
// variable of the same name when it is set (COM3=/dev/ttyUSB0), else the n-th
// on-board UART, /dev/ttyS<n-1>. nullopt when the name names no port.
std::optional<std::string> device_path(const std::string& name) {
  // Any path names the device as it stands: /dev/ttyUSB0, a udev link, the link that
  // meter-sim --link makes; whether it is a terminal shows when it is opened.
  if (name.find('/') != std::string::npos) return name;
  const std::optional<int> number = com_port_number(name);
  if (!number) return std::nullopt;
  if (std::optional<std::string> configured = process().environment(name)) return configured;
  return "/dev/ttyS" + std::to_string(*number - 1);
}

struct Speed {
  int baud;
  speed_t code;
};

// The speeds a terminal takes by name.
constexpr Speed kSpeeds[] = {
    // clang-format off
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
    {921600, B921600},
    // clang-format on
};

std::optional<speed_t> speed_code(int baud) {
  for (const Speed& s : kSpeeds) {
    if (s.baud == baud) return s.code;
  }
  return std::nullopt;
}

std::optional<tcflag_t> size_flag(int data_bits) {
  switch (data_bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    case 8:
      return CS8;
    default:
      return std::nullopt;
  }
}

// The meter's line settings, applied on top of what the driver has. False when the
// terminal has no such speed or frame.
bool make_meter_settings(termios& t, const LineSettings& line) {
  const std::optional<speed_t> speed = speed_code(line.baud);
  const std::optional<tcflag_t> size = size_flag(line.data_bits);
  if (!speed || !size || (line.stop_bits != 1 && line.stop_bits != 2)) return false;
  cfsetispeed(&t, *speed);  // the meter's speed, both directions
  cfsetospeed(&t, *speed);
  t.c_cflag &= ~CSIZE;  // its data bits
  t.c_cflag |= *size;
  t.c_cflag &= ~(PARENB | PARODD);  // its parity bit, if any
  if (line.parity != Parity::none) t.c_cflag |= PARENB;
  if (line.parity == Parity::odd) t.c_cflag |= PARODD;
  t.c_cflag &= ~CSTOPB;  // one stop bit, or two
  if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
  t.c_cflag |= CLOCAL;                    // modem status lines do not gate the port
  t.c_cflag |= CREAD;                     // the receiver is on
  t.c_iflag &= ~INPCK;                    // a parity error is not ours to judge: bytes pass
  t.c_iflag &= ~ISTRIP;                   // keep the eighth bit: bytes 128..255 pass
  t.c_iflag &= ~(INLCR | IGNCR | ICRNL);  // CR and LF arrive as sent: CR ends a line
  t.c_iflag &= ~PARMRK;                   // no 255 0 marks; a received 255 is not doubled
  t.c_iflag &= ~BRKINT;                   // a line break does not flush the queues
#ifdef IUCLC
  t.c_iflag &= ~IUCLC;  // no case folding of the identification
#endif
  t.c_iflag &= ~IUTF8;  // bytes are bytes, not UTF-8 characters
  // Only the flow control the meter uses: a Linux terminal starts with IXON on, which
  // would eat the bytes 17 and 19 a meter without it may send, and let a stray 19
  // stop our output until a 17 comes.
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (line.flow == FlowControl::xon_xoff) t.c_iflag |= IXON | IXOFF;
  t.c_cflag &= ~CRTSCTS;  // RTS/CTS only for a meter whose cable carries them
  if (line.flow == FlowControl::rts_cts) t.c_cflag |= CRTSCTS;
  t.c_oflag &= ~OPOST;                            // commands go out byte for byte (our own CR LF)
  t.c_lflag &= ~ICANON;                           // bytes are readable at once, not per line
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL);  // the meter's text is not sent back
  t.c_lflag &= ~ISIG;                             // control bytes are data, not signals
  t.c_lflag &= ~IEXTEN;                           // no literal-next or other extended input
  t.c_cc[VMIN] = 0;                               // a read returns whatever is there ...
  t.c_cc[VTIME] = 0;                              // ... at once, possibly nothing
  // A write that the driver still holds back (a wedged adapter) is bounded by the
  // write time-out.
  return true;
}

// Whether the settings that matter took: tcsetattr succeeds when any of them did. The
// data bits and the parity are not looked at: a pseudo-terminal (a meter reached
// through a relay) keeps 8 bits without parity whatever it is asked, and carries the
// bytes all the same.
bool meter_settings_took(const termios& t, const termios& wanted) {
  constexpr tcflag_t kFrame = CSTOPB | CRTSCTS;
  constexpr tcflag_t kInputFlow = IXON | IXOFF | IXANY;
  return cfgetispeed(&t) == cfgetispeed(&wanted) && cfgetospeed(&t) == cfgetospeed(&wanted) &&
         (t.c_cflag & kFrame) == (wanted.c_cflag & kFrame) &&
         (t.c_iflag & kInputFlow) == (wanted.c_iflag & kInputFlow) &&
         (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_oflag & OPOST) == 0;
}

// DTR and RTS as the meter wants them held. A device without modem lines (a
// pseudo-terminal, some adapters) refuses the request: it has nothing to hold.
void hold_control_lines(int fd, const LineSettings& line) {
  int on = 0, off = 0;
  (line.dtr ? on : off) |= TIOCM_DTR;
  (line.rts ? on : off) |= TIOCM_RTS;
  if (on != 0) ioctl(fd, TIOCMBIS, &on);
  if (off != 0) ioctl(fd, TIOCMBIC, &off);
}

// What a read's errno means for the port: its device has gone (a pulled adapter, a
// pseudo-terminal whose other end closed), so nothing more will come.
bool device_gone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

class PosixSerialPort final : public SerialPort {
 public:
  ~PosixSerialPort() override { close(); }

  int open(const std::string& name, const LineSettings& line) override {
    close();
    const std::optional<std::string> path = device_path(name);
    if (!path) return kFileNotFound;
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error_number(Operation::kOpenPort, errno);
    const int error = take_over(fd, line);
    if (error != 0) {
      ::close(fd);
      return error;
    }
    fd_ = fd;
    dsr_flow_ = line.flow == FlowControl::dtr_dsr;
    return 0;
  }

  int read_available(std::string& into) override {
    if (fd_ < 0) return kBadFileNameOrNumber;
    char block[kPortReadBytes];
    for (;;) {
      const ssize_t got = ::read(fd_, block, sizeof block);
      if (got > 0) {
        into.append(block, static_cast<size_t>(got));
        return 0;
      }
      if (got == 0) return 0;  // a hung-up terminal reads as its end
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK || device_gone(errno)) return 0;
      return error_number(Operation::kPortIo, errno);
    }
  }

  int write_byte(unsigned char byte) override {
    if (fd_ < 0) return kBadFileNameOrNumber;
    const int64_t deadline = clock().monotonic_ms() + kWriteTimeoutMs;
    // DTR/DSR: the terminal driver has no such handshake, so the byte waits here
    // (within the same bound) while the meter holds DSR off. A device without modem
    // lines answers nothing and is not held back.
    for (int status = 0;
         dsr_flow_ && ioctl(fd_, TIOCMGET, &status) == 0 && (status & TIOCM_DSR) == 0;) {
      if (clock().monotonic_ms() >= deadline) return kDeviceUnavailable;
      pollfd none{-1, 0, 0};
      poll(&none, 0, kDsrLookMs);
    }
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

  std::optional<Waitable> waitable() override {
    if (fd_ < 0) return std::nullopt;
    return Waitable{fd_, true, false};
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
  static int take_over(int fd, const LineSettings& line) {
    if (!isatty(fd)) return kDeviceUnavailable;
    // TIOCEXCL keeps other users out but not root; the lock keeps out everyone who
    // opens the port the way we do.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return error_number(Operation::kOpenPort, errno);
    if (ioctl(fd, TIOCEXCL) != 0) return kDeviceUnavailable;
    const int error = apply_meter_settings(fd, line);
    if (error != 0) {
      ioctl(fd, TIOCNXCL);  // we set it, so we take it back
      return error;
    }
    hold_control_lines(fd, line);
    return 0;
  }

  static int apply_meter_settings(int fd, const LineSettings& line) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return kDeviceUnavailable;
    if (!make_meter_settings(settings, line)) return kDeviceUnavailable;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) return kDeviceUnavailable;
    termios now{};
    if (tcgetattr(fd, &now) != 0 || !meter_settings_took(now, settings)) return kDeviceUnavailable;
    return 0;
  }

  int fd_ = -1;
  bool dsr_flow_ = false;
  static constexpr int kDsrLookMs = 5;
};

}  // namespace

SerialPort& posix_serial_port() {
  static PosixSerialPort port;
  return port;
}

}  // namespace dialwise::platform::posix
