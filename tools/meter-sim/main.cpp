// meter-sim: a Fluke 45 on a pseudo-terminal, for trying the monitor without a
// meter and for the tests. Sets up, prints the device path, then runs one poll
// loop that moves bytes between the meter's behaviour and the terminal until a
// signal (or the simulated hang-up) ends it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/meter-sim/capture_writer.h"
#include "tools/meter-sim/meter.h"
#include "tools/meter-sim/options.h"
#include "tools/meter-sim/pseudo_terminal.h"
#include "tools/meter-sim/readings.h"
#include "tools/meter-sim/scpi_options.h"
#include "tools/meter-sim/scpi_run.h"

namespace dialwise::meter_sim {
namespace {

// Output nobody reads is dropped beyond this, and after this long without progress
// the reader is taken to be gone: its stale input is flushed.
constexpr size_t kOutputCap = 256 * 1024;
constexpr int64_t kStallMs = 2000;
// Lines from standard input wait here at most; beyond, stdin is left unread.
constexpr size_t kStdinBacklog = 1000;

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_wake = 0;  // SIGUSR1: a silent device starts answering
void on_signal(int) { g_stop = 1; }
void on_wake(int) { g_wake = 1; }

int64_t now_us() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t now_ms() { return now_us() / 1000; }

void complain(const std::string& text) { std::fprintf(stderr, "meter-sim: %s\n", text.c_str()); }

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Signals wait blocked and are taken only inside ppoll, so no wake-up is missed.
sigset_t install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  struct sigaction wake {};
  wake.sa_handler = on_wake;
  sigemptyset(&wake.sa_mask);
  sigaction(SIGUSR1, &wake, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a closed stdout must not end us
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  sigset_t during_poll = previous;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigdelset(&during_poll, signal);
  return during_poll;
}

// Appends the bytes to the --record file (-1: none).
void record_sent(int record, const char* bytes, size_t size) {
  while (record >= 0 && size > 0) {
    const ssize_t put = write(record, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
}

// Writes what the master takes now; true when anything went. What went is also
// recorded (record -1: not) and captured.
bool write_some(int master, std::string& out, int record, CaptureWriter& capture) {
  bool progress = false;
  while (!out.empty()) {
    const ssize_t put = write(master, out.data(), out.size());
    if (put > 0) {
      record_sent(record, out.data(), static_cast<size_t>(put));
      capture.record(CaptureDirection::kFromMeter, out.data(), static_cast<size_t>(put), now_us());
      out.erase(0, static_cast<size_t>(put));
      progress = true;
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) out.clear();  // nobody there
      break;
    }
  }
  return progress;
}

// Standard input cut into lines for --stdin.
struct StdinReader {
  QueuedLines* lines = nullptr;  // nullptr: not reading standard input
  std::string partial;
  bool open = false;

  void read_available() {
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) {
      if (errno != EINTR && errno != EAGAIN) open = false;
      return;
    }
    if (got == 0) {
      open = false;
      if (!partial.empty()) lines->add(std::exchange(partial, std::string()));
      return;
    }
    partial.append(buffer, static_cast<size_t>(got));
    const size_t last_end = partial.rfind('\n');
    if (last_end == std::string::npos) return;
    for (std::string& line : split_lines(partial.substr(0, last_end + 1))) {
      lines->add(std::move(line));
    }
    partial.erase(0, last_end + 1);
  }
};

int run(const Options& options, const std::string& program) {
  std::unique_ptr<LineSource> source;
  QueuedLines* stdin_lines = nullptr;
  std::mt19937 random(options.seed ? *options.seed : static_cast<uint32_t>(now_ms()));
  switch (options.source) {
    case Source::kCycle:
      source = std::make_unique<ReadingCycle>(random);
      break;
    case Source::kFile: {
      const std::optional<std::string> text = read_whole_file(options.file);
      if (!text) {
        complain("cannot read " + options.file);
        return 1;
      }
      source = std::make_unique<FileLines>(split_lines(*text), options.once);
      break;
    }
    case Source::kStdin: {
      auto queued = std::make_unique<QueuedLines>();
      stdin_lines = queued.get();
      source = std::move(queued);
      break;
    }
  }
  StdinReader stdin_reader{stdin_lines, {}, stdin_lines != nullptr};

  const sigset_t poll_mask = install_signal_handlers();

  PseudoTerminal terminal;
  if (const std::string error = terminal.open(); !error.empty()) {
    complain(error);
    return 1;
  }
  Meter meter(options, *source, random);
  std::string out;
  int record = -1;
  if (!options.record.empty()) {
    record = ::open(options.record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (record < 0) {
      complain("cannot write " + options.record);
      return 1;
    }
  }

  CaptureWriter capture;
  if (!options.capture.empty()) {
    if (const std::string error = capture.open(options.capture, now_us()); !error.empty()) {
      complain(error);
      return 1;
    }
  }

  // The noise must be waiting before anyone can open the device: write it before
  // the path is printed.
  const int64_t started = now_ms();
  meter.start(started);
  out = meter.take_output(started);
  const size_t noise = out.size();
  write_some(terminal.master(), out, record, capture);
  terminal.wait_until_waiting(noise - out.size(), 1000);

  if (!options.link.empty()) {
    if (const std::string error = make_link(options.link, terminal.device()); !error.empty()) {
      complain(error);
      return 1;
    }
  }
  std::printf("%s\n", terminal.device().c_str());
  std::fflush(stdout);
  if (options.verbose) complain("meter on " + terminal.device() + " (" + program + ")");

  // 0: the line is never hung up.
  const int64_t hangup_at =
      options.hangup_after > 0 ? started + std::llround(options.hangup_after * 1000) : 0;
  int64_t last_progress = started;
  int64_t master_quiet_until = 0;

  while (!g_stop) {
    int64_t now = now_ms();
    if (g_wake) {
      g_wake = 0;
      meter.wake_up();
      if (options.verbose) complain("woken: answering from now on");
    }
    if (hangup_at != 0 && now >= hangup_at) {
      if (!options.link.empty()) remove_link(options.link, terminal.device());
      terminal.hang_up();
      if (options.verbose) complain("hung up");
      return 0;
    }

    meter.tick(now);
    std::string due = meter.take_output(now);
    if (out.size() + due.size() <= kOutputCap) out += due;  // else nobody is reading
    if (out.empty() || write_some(terminal.master(), out, record, capture)) last_progress = now;
    if (!out.empty() && now - last_progress >= kStallMs) {
      // The program has gone away: what waits for it is stale.
      out.clear();
      terminal.flush_waiting_input();
      last_progress = now;
      if (options.verbose) complain("nobody reads: output dropped");
    }

    // Sleep until the next thing to do, a command or a signal.
    int64_t wake = now + 1000;
    if (const std::optional<int64_t> next = meter.next_due()) wake = std::min(wake, *next);
    if (hangup_at != 0) wake = std::min(wake, hangup_at);
    if (!out.empty()) wake = std::min(wake, last_progress + kStallMs);
    if (master_quiet_until > now) wake = std::min(wake, master_quiet_until);
    const int64_t wait = std::max<int64_t>(0, wake - now);
    const timespec timeout{static_cast<time_t>(wait / 1000),
                           static_cast<long>(wait % 1000) * 1000000};

    pollfd fds[2];
    nfds_t count = 0;
    const bool watch_master = master_quiet_until <= now;
    if (watch_master) {
      const short events = static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT));
      fds[count++] = {terminal.master(), events, 0};
    }
    const bool watch_stdin = stdin_reader.open && stdin_lines->size() < kStdinBacklog;
    if (watch_stdin) fds[count++] = {STDIN_FILENO, POLLIN, 0};
    if (ppoll(fds, count, &timeout, &poll_mask) <= 0) continue;

    now = now_ms();
    nfds_t index = 0;
    if (watch_master) {
      const short events = fds[index++].revents;
      if (events & POLLIN) {
        char buffer[256];
        const ssize_t got = read(terminal.master(), buffer, sizeof buffer);
        if (got > 0) {
          capture.record(CaptureDirection::kToMeter, buffer, static_cast<size_t>(got), now_us());
          meter.receive(std::string(buffer, static_cast<size_t>(got)), now);
          for (; !meter.log.empty(); meter.log.pop_front()) {
            if (options.verbose) complain("received \"" + meter.log.front() + "\"");
          }
        }
      } else if (events & (POLLHUP | POLLERR)) {
        master_quiet_until = now + 50;  // no slave side: do not spin
      }
    }
    if (watch_stdin && (fds[index].revents & (POLLIN | POLLHUP | POLLERR))) {
      stdin_reader.read_available();
    }
  }
  if (!options.link.empty()) remove_link(options.link, terminal.device());
  return 0;
}

}  // namespace
}  // namespace dialwise::meter_sim

int main(int argc, char** argv) {
  using namespace dialwise::meter_sim;
  std::string program = argc > 0 ? argv[0] : "meter-sim";
  program = program.substr(program.find_last_of('/') + 1);
  // The SCPI models' options first; the rest are the Fluke 45's.
  const ScpiSplit scpi = take_scpi_options(std::vector<std::string>(argv + 1, argv + argc));
  ParseResult parsed = parse_options(scpi.rest);
  if (parsed.error.empty()) parsed.error = scpi.error;
  if (parsed.error.empty() && !parsed.options.help)
    parsed.error = check_scpi_options(parsed.options, scpi.options);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), parsed.error.c_str(),
                 program.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs((usage_text(program) + scpi_usage_text()).c_str(), stdout);
    return 0;
  }
  if (scpi.options.scpi()) return run_scpi(parsed.options, scpi.options, program);
  return run(parsed.options, program);
}
