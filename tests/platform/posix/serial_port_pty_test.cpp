// The real serial port on a pseudo-terminal that the test holds itself: port
// names, the line settings it is given (the Fluke 45's: no flow control), transparent
// bytes (XON and XOFF too), reads of whatever waits, exclusivity, the bounded write, a
// hung-up line and the descriptor the main loop waits on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/errors.h"
#include "platform/posix/platform_services.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

// A pseudo-terminal pair; the test plays the meter on the master. The test also
// keeps a slave descriptor to look at the line settings from outside.
class PseudoTerminalPair {
 public:
  PseudoTerminalPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return;
    device = name;
    observer = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminalPair() {
    if (observer >= 0) close(observer);
    if (master >= 0) close(master);
  }
  termios settings() const {
    termios t{};
    tcgetattr(observer, &t);
    return t;
  }
  // Everything the master can read within a short while.
  std::string read_master(size_t expected) const {
    std::string got;
    while (got.size() < expected) {
      pollfd in{master, POLLIN, 0};
      if (poll(&in, 1, 2000) <= 0) break;
      char buffer[512];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // Sets the terminal up the way the port must not leave it: cooked, translating,
  // echoing, parity on, another speed; software flow control as asked.
  bool make_hostile(bool software_flow) const {
    termios t{};
    if (tcgetattr(observer, &t) != 0) return false;
    t.c_lflag |= ICANON | ECHO | ECHONL | ISIG | IEXTEN;
    t.c_iflag |= ICRNL | INLCR | ISTRIP | INPCK | PARMRK | BRKINT;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag |= PARENB | CSTOPB;
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;
    cfsetspeed(&t, B115200);
    t.c_iflag =
        software_flow ? (t.c_iflag | IXON | IXOFF | IXANY) : (t.c_iflag & ~(IXON | IXOFF | IXANY));
    return tcsetattr(observer, TCSANOW, &t) == 0;
  }
  // What the port reads within a second, until `count` bytes have come.
  static std::string read_port(platform::SerialPort& port, size_t count) {
    std::string got;
    for (int i = 0; i < 200 && got.size() < count; ++i) {
      if (port.read_available(got) != 0) break;
      if (got.size() < count) usleep(5000);
    }
    return got;
  }

  int master = -1;
  int observer = -1;
  std::string device;
};

class SerialPortPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fakes (COMn names come from the fake environment), but the real clock: the
    // bound on a write is real time.
    platform::Services services = platform::installed_services();
    services.clock = &platform::posix::posix_clock();
    platform::install_services(services);
    ASSERT_FALSE(pty.device.empty());
    ASSERT_GE(pty.observer, 0);
  }
  void TearDown() override { port.close(); }
  // Today's meter's settings: 9600 8N1, no flow control, DTR and RTS on.
  int open(const std::string& name) { return port.open(name, platform::LineSettings{}); }

  PseudoTerminalPair pty;
  platform::SerialPort& port = platform::posix::posix_serial_port();
  testing::FakeServices fake;
};

TEST_F(SerialPortPtyTest, OpenSetsTheMeterLineWithNoFlowControl) {
  for (const bool software_flow : {true, false}) {
    SCOPED_TRACE(software_flow ? "IXON on" : "IXON off");
    ASSERT_TRUE(pty.make_hostile(software_flow));

    ASSERT_EQ(open(pty.device), 0);
    const termios t = pty.settings();
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (INPCK | ISTRIP | INLCR | IGNCR | ICRNL | PARMRK | BRKINT), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // Whatever the terminal had: the meter uses no flow control.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | IUTF8), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    port.close();
  }
}

// Other meters' settings take as they are given: speed, frame and flow control.
TEST_F(SerialPortPtyTest, OpenSetsTheLineItIsGiven) {
  using platform::FlowControl;
  using platform::Parity;
  struct Case {
    platform::LineSettings line;
    speed_t speed;
    tcflag_t frame;       // CSIZE, PARENB, PARODD, CSTOPB and CRTSCTS as they must be
    tcflag_t input_flow;  // IXON and IXOFF as they must be
  };
  // A pseudo-terminal keeps 8 data bits without parity whatever it is asked (a real
  // port takes them): 7E2 opens, with its speed and stop bits.
  const Case cases[] = {
      {{9600, 8, Parity::none, 1, FlowControl::none, true, true}, B9600, CS8, 0},
      {{115200, 8, Parity::none, 1, FlowControl::none, true, true}, B115200, CS8, 0},
      {{19200, 7, Parity::even, 2, FlowControl::none, true, true}, B19200, CS8 | CSTOPB, 0},
      {{4800, 8, Parity::none, 1, FlowControl::xon_xoff, true, true}, B4800, CS8, IXON | IXOFF},
      {{1200, 8, Parity::none, 2, FlowControl::rts_cts, false, true},
       B1200,
       CS8 | CSTOPB | CRTSCTS,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::line_settings_text(c.line));
    ASSERT_TRUE(pty.make_hostile(true));
    ASSERT_EQ(port.open(pty.device, c.line), 0);
    const termios t = pty.settings();
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS), c.frame);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.input_flow);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);  // raw whatever the line
    port.close();
  }
  // A speed or frame the terminal has no name for fails the open, and holds nothing.
  for (const platform::LineSettings line :
       {platform::LineSettings{12345}, platform::LineSettings{9600, 9},
        platform::LineSettings{9600, 8, Parity::none, 3}}) {
    SCOPED_TRACE(platform::line_settings_text(line));
    EXPECT_EQ(port.open(pty.device, line), kDeviceUnavailable);
    int exclusive = 1;
    ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
  }
}

TEST_F(SerialPortPtyTest, EveryByteValuePassesUnchangedBothWays) {
  // A Linux terminal starts with XON/XOFF on; the port must not keep it, so the bytes
  // 17 and 19 are data like the others.
  for (const bool software_flow : {true, false}) {
    SCOPED_TRACE(software_flow ? "IXON on before" : "IXON off before");
    ASSERT_TRUE(pty.make_hostile(software_flow));
    ASSERT_EQ(open(pty.device), 0);

    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    ASSERT_EQ(write(pty.master, all.data(), all.size()), 256);
    EXPECT_EQ(PseudoTerminalPair::read_port(port, 256), all);

    for (const char byte : all) ASSERT_EQ(port.write_byte(static_cast<unsigned char>(byte)), 0);
    EXPECT_EQ(pty.read_master(256), all);
    port.close();
  }
}

// A 19 (XOFF) from the meter is a byte like any other: it does not stop our output.
// SER::SEND hands a command over as these single-byte writes; held back, each would
// wait out its one-second bound and fail.
TEST_F(SerialPortPtyTest, AReceivedXoffDoesNotHoldBackOurWrites) {
  ASSERT_TRUE(pty.make_hostile(true));
  ASSERT_EQ(open(pty.device), 0);
  ASSERT_EQ(write(pty.master, "\x13", 1), 1);
  usleep(20000);  // the 19 reaches our side before we write

  const std::string command = "*IDN?\r\n";
  for (const char byte : command) {
    EXPECT_EQ(port.write_byte(static_cast<unsigned char>(byte)), 0) << static_cast<int>(byte);
  }
  EXPECT_EQ(pty.read_master(command.size()), command);
  EXPECT_EQ(PseudoTerminalPair::read_port(port, 1), "\x13");  // and the 19 itself is there to read
}

TEST_F(SerialPortPtyTest, AReadWithNothingWaitingGivesNothingAtOnce) {
  ASSERT_EQ(open(pty.device), 0);
  std::string got = "kept";
  EXPECT_EQ(port.read_available(got), 0);
  EXPECT_EQ(got, "kept");
  EXPECT_FALSE(port.hung_up());
}

// Whatever waits comes in one read, however many lines it holds; the descriptor the
// main loop sleeps on wakes it for them.
TEST_F(SerialPortPtyTest, WhatWaitsComesInOneReadAndWakesAPoll) {
  ASSERT_EQ(open(pty.device), 0);
  const std::optional<platform::Waitable> waitable = port.waitable();
  ASSERT_TRUE(waitable.has_value());
  EXPECT_TRUE(waitable->readable);
  pollfd quiet{static_cast<int>(waitable->handle), POLLIN, 0};
  EXPECT_EQ(poll(&quiet, 1, 0), 0);
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "+1.2345E+0 VDC\r\n";
  ASSERT_EQ(write(pty.master, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  pollfd woken{static_cast<int>(waitable->handle), POLLIN, 0};
  ASSERT_EQ(poll(&woken, 1, 2000), 1);
  usleep(20000);  // the whole write has crossed
  std::string got;
  EXPECT_EQ(port.read_available(got), 0);
  EXPECT_EQ(got, lines);
  port.close();
  EXPECT_FALSE(port.waitable().has_value());
}

TEST_F(SerialPortPtyTest, PortNames) {
  struct Case {
    std::string name;
    int expected;  // 0: opens the test's terminal
  };
  // Every COM-looking name is given an environment entry pointing at the terminal,
  // so only the name rule decides.
  const Case cases[] = {
      {"COM1", 0},
      {"COM7", 0},
      {"COM255", 0},
      {"COM0", kFileNotFound},
      {"COM03", kFileNotFound},
      {"COM256", kFileNotFound},
      {"COM1000", kFileNotFound},
      {"COMPUTER", kFileNotFound},
      {"COM", kFileNotFound},
      {"COM-1", kFileNotFound},
      {"COM+1", kFileNotFound},
      {"com7", kFileNotFound},
      {"COM7 ", kFileNotFound},
      {"", kFileNotFound},
  };
  for (const Case& c : cases) fake.process.env[c.name] = pty.device;
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\"");
    EXPECT_EQ(open(c.name), c.expected);
    port.close();
  }
}

TEST_F(SerialPortPtyTest, DevicePathsAndTheDefaultUart) {
  EXPECT_EQ(open(pty.device), 0);  // a /dev/ path is used as typed
  port.close();
  // Without an environment entry COMn is /dev/ttyS<n-1>; none that high exists.
  EXPECT_EQ(open("COM200"), kFileNotFound);
  fake.process.env["COM200"] = "/dev/no-such-adapter";
  EXPECT_EQ(open("COM200"), kFileNotFound);
  EXPECT_EQ(open("/dev/no-such-port"), kFileNotFound);
  EXPECT_EQ(open("/dev/null"), kDeviceUnavailable);  // not a terminal
  EXPECT_EQ(open("ttyS0"), kFileNotFound);           // neither COMn nor /dev/
}

TEST_F(SerialPortPtyTest, AnOpenPortIsOursAloneEvenForRoot) {
  ASSERT_EQ(open(pty.device), 0);
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  // TIOCEXCL does not stop root; the lock stops anyone who opens the port as we do.
  const int other = ::open(pty.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (other >= 0) {
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);
  } else {
    EXPECT_EQ(errno, EBUSY);  // not root: the exclusive flag already refused it
  }

  port.close();
  ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);  // released for the next user
  EXPECT_EQ(open(pty.device), 0);
}

TEST_F(SerialPortPtyTest, APortHeldByAnotherUserIsRefused) {
  const int other = ::open(pty.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  ioctl(other, TIOCEXCL);
  EXPECT_EQ(open(pty.device), kPermissionDenied);
  // The refused open must not take the other user's exclusive flag away.
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  close(other);
}

TEST_F(SerialPortPtyTest, AWriteHeldBackByTheDriverFailsInsteadOfHanging) {
  ASSERT_EQ(open(pty.device), 0);
  ASSERT_EQ(tcflow(pty.observer, TCOOFF), 0);  // as an XOFF or a missing CTS would
  EXPECT_EQ(port.write_byte('A'), kDeviceUnavailable);
  ASSERT_EQ(tcflow(pty.observer, TCOON), 0);
  EXPECT_EQ(port.write_byte('B'), 0);
  EXPECT_EQ(pty.read_master(1), "B");
}

TEST_F(SerialPortPtyTest, AHungUpLineReportsNothingWaiting) {
  ASSERT_EQ(open(pty.device), 0);
  ASSERT_EQ(write(pty.master, "+1.2", 4), 4);
  EXPECT_EQ(PseudoTerminalPair::read_port(port, 4), "+1.2");
  close(pty.master);  // the adapter is pulled
  pty.master = -1;
  std::string got;
  EXPECT_EQ(port.read_available(got), 0);  // no error box for a device that went
  EXPECT_EQ(got, "");
  EXPECT_TRUE(port.hung_up());
  EXPECT_NE(port.write_byte('A'), 0);
  port.close();
}

TEST_F(SerialPortPtyTest, ClosingTwiceAndUsingAClosedPort) {
  ASSERT_EQ(open(pty.device), 0);
  port.close();
  port.close();
  std::string got;
  EXPECT_EQ(port.read_available(got), kBadFileNameOrNumber);
  EXPECT_EQ(port.write_byte('A'), kBadFileNameOrNumber);
  EXPECT_FALSE(port.hung_up());
}

TEST_F(SerialPortPtyTest, AFailedOpenLeavesNothingOpen) {
  ASSERT_EQ(open(pty.device), 0);
  EXPECT_EQ(open("/dev/null"), kDeviceUnavailable);
  // The earlier port was given up and the failed one holds nothing.
  std::string got;
  EXPECT_EQ(port.read_available(got), kBadFileNameOrNumber);
  int exclusive = 1;
  ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
}

}  // namespace
}  // namespace dialwise
