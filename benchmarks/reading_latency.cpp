// How long a reading takes from the meter to the screen: this program is the meter
// on a pseudo-terminal of its own (it answers "*IDN?" and "FORMAT 2"), starts the
// monitor on it, and then sends readings one at a time at many phases of a 50 ms
// period. For each it notes when the line's last byte was written to the port and
// when the window's pixels on the X server show the new value (a row of the window
// through the digits, read back with XGetImage until it matches). Prints the
// latencies in milliseconds.
//
// With --stream it is a fast meter instead: RATE lines a second for SECONDS, each with
// a value of its own, then one last line; it prints how long after that last line the
// window showed it, and, from the monitor's CSV file (the monitor runs in a scratch
// directory with its logs), whether every line was logged and how far each record's
// time lies from the moment its line was sent.
//
//   reading_latency PROGRAM [COUNT] [PROGRAM ARGUMENT]...    (default COUNT 40)
//   reading_latency --stream RATE SECONDS PROGRAM [PROGRAM ARGUMENT]...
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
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
  timespec t{static_cast<time_t>(ms / 1000),
             static_cast<long>((ms - static_cast<long>(ms / 1000) * 1000) * 1e6)};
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
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;)
      pending_.append(buffer, static_cast<size_t>(n));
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
                           &items, &remaining, &data) == Success &&
        data != nullptr) {
      if (items == 1 && *reinterpret_cast<long*>(data) == pid) found = children[i];
      XFree(data);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::vector<uint32_t> row_pixels(Display* display, Window window, int y, int width) {
  std::vector<uint32_t> row;
  XImage* image =
      XGetImage(display, window, 0, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (image == nullptr) return row;
  for (int x = 0; x < width; ++x) row.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0)));
  XDestroyImage(image);
  return row;
}

// The calendar second of a moment of the real-time clock, as the logs write it.
std::string local_hms(double unix_seconds) {
  const time_t whole = static_cast<time_t>(unix_seconds);
  tm parts{};
  localtime_r(&whole, &parts);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

double wall_seconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int seconds_of_day(const std::string& hms) {
  return std::atoi(hms.substr(0, 2).c_str()) * 3600 + std::atoi(hms.substr(3, 2).c_str()) * 60 +
         std::atoi(hms.substr(6, 2).c_str());
}

// The CSV file the monitor wrote in the directory, as lines without their ends.
std::vector<std::string> csv_lines(const std::string& directory) {
  std::vector<std::string> lines;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return lines;
  std::string name;
  while (dirent* entry = readdir(dir)) {
    const std::string n = entry->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".csv") == 0) name = n;
  }
  closedir(dir);
  if (name.empty()) return lines;
  std::ifstream in(directory + "/" + name, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const bool stream = argc > 1 && std::strcmp(argv[1], "--stream") == 0;
  if (argc < 2 || (stream && argc < 5)) {
    std::fputs(
        "usage: reading_latency PROGRAM [COUNT] [PROGRAM ARGUMENT]...\n"
        "       reading_latency --stream RATE SECONDS PROGRAM [PROGRAM ARGUMENT]...\n",
        stderr);
    return 2;
  }
  const double rate = stream ? std::atof(argv[2]) : 0;
  const double stream_seconds = stream ? std::atof(argv[3]) : 0;
  const char* program = stream ? argv[4] : argv[1];
  const int count = !stream && argc > 2 ? std::atoi(argv[2]) : 40;
  const int first_argument = stream ? 5 : 3;
  Meter meter;
  Display* display = XOpenDisplay(nullptr);
  if (!meter.open() || display == nullptr) {
    std::fputs("reading_latency: needs a pseudo-terminal and an X display\n", stderr);
    return 1;
  }
  // A streaming run keeps the monitor's logs in a scratch directory of its own.
  std::string work = "/tmp/reading-latency-XXXXXX";
  if (stream && mkdtemp(work.data()) == nullptr) return 1;
  std::vector<std::string> words = {program, meter.device()};
  if (!stream) words.emplace_back("-nolog");
  for (int i = first_argument; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> program_argv;
  for (auto& word : words) program_argv.push_back(word.data());
  program_argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stream) posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
  const bool spawned =
      posix_spawn(&pid, program, &actions, nullptr, program_argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return 1;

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
    serve_until(3000, [&] {
      return window_title(display, window).find(titles[which]) != std::string::npos;
    });
    sleep_ms(300);
    for (int y = 0; y < height; ++y) frames[which].push_back(row_pixels(display, window, y, width));
  }
  int best_row = 0;
  long best = -1;
  for (int y = 0; y < height; ++y) {
    long differing = 0;
    for (int x = 0; x < width; ++x)
      differing += frames[0][static_cast<size_t>(y)][static_cast<size_t>(x)] !=
                   frames[1][static_cast<size_t>(y)][static_cast<size_t>(x)];
    if (differing > best) {
      best = differing;
      best_row = y;
    }
  }
  // Waits until the row shows the reading; its moment, or -1 after two seconds.
  auto shown_at = [&](int which, double since) {
    const auto& expected = frames[which][static_cast<size_t>(best_row)];
    while (now_ms() - since < 2000) {
      if (row_pixels(display, window, best_row, width) == expected) return now_ms();
      sleep_ms(0.25);
    }
    return -1.0;
  };

  if (stream) {
    // Lines with values of their own (+1.0001 V, +1.0002 V, ...) at the rate, each one
    // written whole when it is due; then the last line, the one the window showed
    // second in the calibration.
    const int lines_to_send = static_cast<int>(rate * stream_seconds);
    std::map<std::string, double> sent_at;  // value text -> wall clock of its write
    const double period = 1000.0 / rate;
    const double start = now_ms();
    for (int i = 1; i <= lines_to_send; ++i) {
      sleep_ms(start + i * period - now_ms());
      meter.answer();
      char line[32];
      std::snprintf(line, sizeof line, "+1.%04dE+0 VDC\r\n", i % 10000);
      meter.send(line);
      sent_at[std::string(line, 7)] = wall_seconds();
    }
    sleep_ms(start + (lines_to_send + 1) * period - now_ms());
    meter.send(lines[1]);
    const double last_written = now_ms();
    const double last_shown = shown_at(1, last_written);
    sleep_ms(500);  // the last records reach the file
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Each streamed line's record: logged at all, and at which second.
    int logged = 0, off_by_more = 0;
    double worst = 0;
    for (const std::string& record : csv_lines(work)) {
      const size_t a = record.find(','), b = record.find(',', a + 1), c = record.find(',', b + 1);
      if (a == std::string::npos || c == std::string::npos) continue;
      const std::string value = record.substr(c + 1, 7);
      const auto sent = sent_at.find(value);
      if (sent == sent_at.end() || record.find(",V,") == std::string::npos) continue;
      ++logged;
      int lag = seconds_of_day(record.substr(b + 1, 8)) - seconds_of_day(local_hms(sent->second));
      if (lag < -43200) lag += 86400;  // across midnight
      worst = std::max(worst, std::fabs(static_cast<double>(lag)));
      if (std::abs(lag) > 1) ++off_by_more;
    }
    std::printf(
        "lines %d logged %d last_shown_ms %.1f worst_log_lag_s %.0f records_off_by_more_than_1s "
        "%d\n",
        lines_to_send, logged, last_shown < 0 ? -1.0 : last_shown - last_written, worst,
        off_by_more);
    std::string remove = "rm -rf " + work;
    if (std::system(remove.c_str()) != 0) std::fputs("reading_latency: scratch left\n", stderr);
    return logged == lines_to_send ? 0 : 1;
  }

  std::vector<double> latencies;
  int shown = 1;  // the window shows reading 1 now
  for (int i = 0; i < count; ++i) {
    // A different phase of the monitor's pass for every reading.
    sleep_ms(100 + (i * 13) % 50);
    const int next = 1 - shown;
    meter.send(lines[next]);
    const double written = now_ms();
    const double seen = shown_at(next, written);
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
  auto at = [&](double share) {
    return latencies[static_cast<size_t>(share * (latencies.size() - 1))];
  };
  std::printf(
      "readings %zu row %d min_ms %.2f median_ms %.2f p90_ms %.2f p99_ms %.2f max_ms %.2f\n",
      latencies.size(), best_row, latencies.front(), at(0.5), at(0.9), at(0.99), latencies.back());
  return 0;
}
