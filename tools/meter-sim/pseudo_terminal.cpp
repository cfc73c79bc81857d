// Opening the pseudo-terminal pair and the optional symbolic link to its device.
#include "tools/meter-sim/pseudo_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dialwise::meter_sim {
namespace {

// Opens a pseudo-terminal pair, sets it up as a raw serial line, and manages a symbolic link
// giving its device a fixed name. PseudoTerminal owns both descriptors from open() until
// hang_up(), which the destructor also calls, so an open() that fails halfway needs no cleanup of
// its own. Failures come back as text built from errno, which must still be that of the failed
// call.
std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

PseudoTerminal::~PseudoTerminal() { hang_up(); }

std::string PseudoTerminal::open() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return failed("posix_openpt");
  if (grantpt(master_) != 0) return failed("grantpt");
  // The slave cannot be opened until the master has unlocked it.
  if (unlockpt(master_) != 0) return failed("unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return failed("ptsname_r");
  device_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return failed("opening " + device_);

  termios settings{};
  if (tcgetattr(slave_, &settings) != 0) return failed("tcgetattr");
  cfmakeraw(&settings);           // bytes pass unchanged, no echo, no signals
  cfsetispeed(&settings, B9600);  // what a Fluke 45 port runs at
  cfsetospeed(&settings, B9600);
  settings.c_cflag |= CLOCAL | CREAD;
  if (tcsetattr(slave_, TCSANOW, &settings) != 0) return failed("tcsetattr");

  // The master never blocks the simulator: output waits in our own queue instead.
  const int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return failed("fcntl");
  return {};
}

// Polls about once a millisecond and gives no sign whether the bytes arrived or the limit ran out.
void PseudoTerminal::wait_until_waiting(size_t bytes, int limit_ms) {
  for (int waited = 0; slave_ >= 0 && waited < limit_ms; ++waited) {
    int waiting = 0;
    if (ioctl(slave_, FIONREAD, &waiting) != 0 || static_cast<size_t>(waiting) >= bytes) return;
    usleep(1000);
  }
}

void PseudoTerminal::flush_waiting_input() {
  // What is written to the master is the slave's input, hence TCIFLUSH.
  if (slave_ >= 0) tcflush(slave_, TCIFLUSH);
}

void PseudoTerminal::hang_up() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  // Resetting to -1 makes a second call harmless; otherwise it could close a reused descriptor
  // number.
  master_ = slave_ = -1;
}

std::string make_link(const std::string& path, const std::string& target) {
  struct stat info {};
  // lstat looks at the link itself, so a leftover link whose device is gone is still found and
  // replaced.
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) return path + " exists and is not a symbolic link";
    if (unlink(path.c_str()) != 0) return failed("removing the old link " + path);
  }
  if (symlink(target.c_str(), path.c_str()) != 0) return failed("linking " + path);
  return {};
}

void remove_link(const std::string& path, const std::string& target) {
  char points_to[512];
  const ssize_t length = readlink(path.c_str(), points_to, sizeof points_to - 1);
  if (length < 0) return;
  // readlink adds no terminating zero, so the length bounds the text. A link since pointed
  // elsewhere is left alone.
  if (std::string(points_to, static_cast<size_t>(length)) == target) unlink(path.c_str());
}

}  // namespace dialwise::meter_sim
