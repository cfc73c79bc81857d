// How long a reading takes from the meter to the screen: this program is the meter
// on a pseudo-terminal of its own (it answers "*IDN?" and "FORMAT 2"), starts the
// monitor on it, and then sends readings one at a time at all phases of the monitor's
// 50 ms pass. For each it notes when the line's last byte was written to the port
// and when the window's pixels on the X server show the new value (a row of the
// window through the digits, read back with XGetImage until it matches). Prints the
// latencies in milliseconds.
//
//   reading_latency PROGRAM [COUNT] [PROGRAM ARGUMENT]...    (default COUNT 40)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void sleep_ms(double ms) {
  if (ms <= 0) return;
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>((ms - static_cast<long>(ms / 1000) * 1000) * 1e6)};
  nanosleep(&t, nullptr);
}

// The meter's side of the line.
class Meter {
 public:
  bool open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    device_ = ptsname(master_);
    // A descriptor of our own on the other end: the master never reads EIO.
    slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    tcgetattr(slave_, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave_, TCSANOW, &settings);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    return slave_ >= 0;
  }
  const std::string& device() const { return device_; }

  // Answers what the monitor asks; returns at once.
  void answer() {
    char buffer[256];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) pending_.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending_.find_first_of("\r\n")) != std::string::npos;) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (line == "*IDN?") send("FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n");
      if (line == "FORMAT 2") send("=>\r\n");
    }
  }
  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("reading_latency: write");
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  std::string pending_;
};

std::string window_title(Display* display, Window window) {
  XTextProperty text{};
  if (!XGetWMName(display, window, &text) || text.value == nullptr) return {};
  std::string title(reinterpret_cast<char*>(text.value), text.nitems);
  XFree(text.value);
  return title;
}

Window window_of(Display* display, pid_t pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &data) == Success && data != nullptr) {
      if (items == 1 && *reinterpret_cast<long*>(data) == pid) found = children[i];
      XFree(data);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::vector<uint32_t> row_pixels(Display* display, Window window, int y, int width) {
  std::vector<uint32_t> row;
  XImage* image = XGetImage(display, window, 0, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (image == nullptr) return row;
  for (int x = 0; x < width; ++x) row.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0)));
  XDestroyImage(image);
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: reading_latency PROGRAM [COUNT] [PROGRAM ARGUMENT]...\n", stderr);
    return 2;
  }
  const int count = argc > 2 ? std::atoi(argv[2]) : 40;
  Meter meter;
  Display* display = XOpenDisplay(nullptr);
  if (!meter.open() || display == nullptr) {
    std::fputs("reading_latency: needs a pseudo-terminal and an X display\n", stderr);
    return 1;
  }
  std::vector<std::string> words = {argv[1], meter.device(), "-nolog"};
  for (int i = 3; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> program_argv;
  for (auto& word : words) program_argv.push_back(word.data());
  program_argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, program_argv.data(), environ) != 0) return 1;

  auto serve_until = [&](double limit_ms, auto condition) {
    const double end = now_ms() + limit_ms;
    while (now_ms() < end) {
      meter.answer();
      if (condition()) return true;
      sleep_ms(2);
    }
    return false;
  };
  Window window = 0;
  const bool started = serve_until(10000, [&] {
    window = window_of(display, pid);
    return window != 0 && window_title(display, window).find(" | ") != std::string::npos;
  });
  if (!started) {
    std::fputs("reading_latency: the monitor did not show its window\n", stderr);
    kill(pid, SIGTERM);
    return 1;
  }
  // Two readings whose digits differ: find the row of the window where they differ most.
  const std::string lines[2] = {"+1.0000E+0 VDC\r\n", "-8.8888E+0 VDC\r\n"};
  const std::string titles[2] = {"+1.0000V", "-8.8888V"};
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  const int width = attributes.width, height = attributes.height;
  std::vector<std::vector<uint32_t>> frames[2];
  for (int which = 0; which < 2; ++which) {
    meter.send(lines[which]);
    serve_until(3000, [&] { return window_title(display, window).find(titles[which]) != std::string::npos; });
    sleep_ms(300);
    for (int y = 0; y < height; ++y) frames[which].push_back(row_pixels(display, window, y, width));
  }
  int best_row = 0;
  long best = -1;
  for (int y = 0; y < height; ++y) {
    long differing = 0;
    for (int x = 0; x < width; ++x) differing += frames[0][static_cast<size_t>(y)][static_cast<size_t>(x)] != frames[1][static_cast<size_t>(y)][static_cast<size_t>(x)];
    if (differing > best) {
      best = differing;
      best_row = y;
    }
  }
  std::vector<double> latencies;
  int shown = 1;  // the window shows reading 1 now
  for (int i = 0; i < count; ++i) {
    // A different phase of the monitor's pass for every reading.
    sleep_ms(100 + (i * 13) % 50);
    const int next = 1 - shown;
    meter.send(lines[next]);
    const double written = now_ms();
    const auto& expected = frames[next][static_cast<size_t>(best_row)];
    double seen = -1;
    while (now_ms() - written < 2000) {
      if (row_pixels(display, window, best_row, width) == expected) {
        seen = now_ms();
        break;
      }
      sleep_ms(0.25);
    }
    if (seen < 0) {
      std::fprintf(stderr, "reading_latency: reading %d never showed\n", i);
      continue;
    }
    latencies.push_back(seen - written);
    shown = next;
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (latencies.empty()) return 1;
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double share) { return latencies[static_cast<size_t>(share * (latencies.size() - 1))]; };
  std::printf("readings %zu row %d min_ms %.1f median_ms %.1f p90_ms %.1f max_ms %.1f\n",
              latencies.size(), best_row, latencies.front(), at(0.5), at(0.9), latencies.back());
  return 0;
}
