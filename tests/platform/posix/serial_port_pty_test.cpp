// The real serial port on a pseudo-terminal that the test holds itself: port
// names, line settings without flow control, transparent bytes (XON and XOFF too),
// exclusivity, the bounded write and a hung-up line.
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
#include <string>

#include "core/base/errors.h"
#include "platform/posix/posix_services.h"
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
    t.c_iflag = software_flow ? (t.c_iflag | IXON | IXOFF | IXANY)
                              : (t.c_iflag & ~(IXON | IXOFF | IXANY));
    return tcsetattr(observer, TCSANOW, &t) == 0;
  }
  // Waits until the port side sees the bytes written to the master.
  static void wait_until_pending(platform::SerialPort& port, int count) {
    for (int i = 0; i < 200 && port.pending() < count; ++i) usleep(5000);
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

  PseudoTerminalPair pty;
  platform::SerialPort& port = platform::posix::posix_serial_port();
  testing::FakeServices fake;
};

TEST_F(SerialPortPtyTest, OpenSetsTheMeterLineWithNoFlowControl) {
  for (const bool software_flow : {true, false}) {
    SCOPED_TRACE(software_flow ? "IXON on" : "IXON off");
    ASSERT_TRUE(pty.make_hostile(software_flow));

    ASSERT_EQ(port.open(pty.device), 0);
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

TEST_F(SerialPortPtyTest, EveryByteValuePassesUnchangedBothWays) {
  // A Linux terminal starts with XON/XOFF on; the port must not keep it, so the bytes
  // 17 and 19 are data like the others.
  for (const bool software_flow : {true, false}) {
    SCOPED_TRACE(software_flow ? "IXON on before" : "IXON off before");
    ASSERT_TRUE(pty.make_hostile(software_flow));
    ASSERT_EQ(port.open(pty.device), 0);

    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    ASSERT_EQ(write(pty.master, all.data(), all.size()), 256);
    PseudoTerminalPair::wait_until_pending(port, 256);
    EXPECT_EQ(port.pending(), 256);
    std::string received;
    while (port.pending() > 0) {
      unsigned char byte = 0;
      ASSERT_EQ(port.read_byte(byte), 0);
      received.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(received, all);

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
  ASSERT_EQ(port.open(pty.device), 0);
  ASSERT_EQ(write(pty.master, "\x13", 1), 1);
  PseudoTerminalPair::wait_until_pending(port, 1);

  const std::string command = "*IDN?\r\n";
  for (const char byte : command) {
    EXPECT_EQ(port.write_byte(static_cast<unsigned char>(byte)), 0) << static_cast<int>(byte);
  }
  EXPECT_EQ(pty.read_master(command.size()), command);
  unsigned char byte = 0;
  ASSERT_EQ(port.pending(), 1);  // and the 19 itself is there to read
  EXPECT_EQ(port.read_byte(byte), 0);
  EXPECT_EQ(byte, 19);
}

TEST_F(SerialPortPtyTest, AReadWithNothingWaitingYieldsZeroAtOnce) {
  ASSERT_EQ(port.open(pty.device), 0);
  EXPECT_EQ(port.pending(), 0);
  unsigned char byte = 'x';
  EXPECT_EQ(port.read_byte(byte), 0);
  EXPECT_EQ(byte, 0);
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
    EXPECT_EQ(port.open(c.name), c.expected);
    port.close();
  }
}

TEST_F(SerialPortPtyTest, DevicePathsAndTheDefaultUart) {
  EXPECT_EQ(port.open(pty.device), 0);  // a /dev/ path is used as typed
  port.close();
  // Without an environment entry COMn is /dev/ttyS<n-1>; none that high exists.
  EXPECT_EQ(port.open("COM200"), kFileNotFound);
  fake.process.env["COM200"] = "/dev/no-such-adapter";
  EXPECT_EQ(port.open("COM200"), kFileNotFound);
  EXPECT_EQ(port.open("/dev/no-such-port"), kFileNotFound);
  EXPECT_EQ(port.open("/dev/null"), kDeviceUnavailable);  // not a terminal
  EXPECT_EQ(port.open("ttyS0"), kFileNotFound);           // neither COMn nor /dev/
}

TEST_F(SerialPortPtyTest, AnOpenPortIsOursAloneEvenForRoot) {
  ASSERT_EQ(port.open(pty.device), 0);
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  // TIOCEXCL does not stop root; the lock stops anyone who opens the port as we do.
  const int other = open(pty.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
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
  EXPECT_EQ(port.open(pty.device), 0);
}

TEST_F(SerialPortPtyTest, APortHeldByAnotherUserIsRefused) {
  const int other = open(pty.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  ioctl(other, TIOCEXCL);
  EXPECT_EQ(port.open(pty.device), kPermissionDenied);
  // The refused open must not take the other user's exclusive flag away.
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  close(other);
}

TEST_F(SerialPortPtyTest, AWriteHeldBackByTheDriverFailsInsteadOfHanging) {
  ASSERT_EQ(port.open(pty.device), 0);
  ASSERT_EQ(tcflow(pty.observer, TCOOFF), 0);  // as an XOFF or a missing CTS would
  EXPECT_EQ(port.write_byte('A'), kDeviceUnavailable);
  ASSERT_EQ(tcflow(pty.observer, TCOON), 0);
  EXPECT_EQ(port.write_byte('B'), 0);
  EXPECT_EQ(pty.read_master(1), "B");
}

TEST_F(SerialPortPtyTest, AHungUpLineReportsNothingWaiting) {
  ASSERT_EQ(port.open(pty.device), 0);
  ASSERT_EQ(write(pty.master, "+1.2", 4), 4);
  PseudoTerminalPair::wait_until_pending(port, 4);
  close(pty.master);  // the adapter is pulled
  pty.master = -1;
  EXPECT_EQ(port.pending(), 0);
  unsigned char byte = 'x';
  EXPECT_EQ(port.read_byte(byte), 0);
  EXPECT_NE(port.write_byte('A'), 0);
  port.close();
}

TEST_F(SerialPortPtyTest, ClosingTwiceAndUsingAClosedPort) {
  ASSERT_EQ(port.open(pty.device), 0);
  port.close();
  port.close();
  EXPECT_EQ(port.pending(), 0);
  unsigned char byte = 0;
  EXPECT_EQ(port.read_byte(byte), kBadFileNameOrNumber);
  EXPECT_EQ(port.write_byte('A'), kBadFileNameOrNumber);
}

TEST_F(SerialPortPtyTest, AFailedOpenLeavesNothingOpen) {
  ASSERT_EQ(port.open(pty.device), 0);
  EXPECT_EQ(port.open("/dev/null"), kDeviceUnavailable);
  // The earlier port was given up and the failed one holds nothing.
  EXPECT_EQ(port.pending(), 0);
  unsigned char byte = 0;
  EXPECT_EQ(port.read_byte(byte), kBadFileNameOrNumber);
  int exclusive = 1;
  ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
}

}  // namespace
}  // namespace dialwise
