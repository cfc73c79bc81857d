// The SCPI meter's loop. Sets up its end of the line (a pseudo-terminal, or a TCP
// listener with one client), prints where the program finds it, then waits in one
// ppoll for the program's bytes, standard input, the next reply due and the timers
// (the dial, falling silent, the hang-up).
#include "tools/meter-sim/scpi_run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string>

#include "tools/meter-sim/pseudo_terminal.h"
#include "tools/meter-sim/scpi_meter.h"
#include "tools/meter-sim/tcp_port.h"

namespace dialwise::meter_sim {
namespace {

// Runs one simulated meter from set-up to exit: run_scpi builds the meter, opens its line and then
// goes round a single-threaded loop. Each pass first acts on timers and signal flags, then moves
// due replies from the meter through `out` to the line, then sleeps in ppoll until input or the
// nearest timer and hands what came to the meter. Signal handlers only set flags, which the loop
// reads at its top. `out` belongs to the current connection, so it is emptied when a TCP client
// goes or a new one is taken.
constexpr size_t kOutputCap = 64 * 1024;  // what nobody reads is dropped beyond this

// The loop clears g_wake and g_dial when it acts on them, so several signals before that count as
// one.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_wake = 0;  // SIGUSR1: answer again
volatile std::sig_atomic_t g_dial = 0;  // SIGUSR2: turn the dial
void on_stop(int) { g_stop = 1; }
void on_wake(int) { g_wake = 1; }
void on_dial(int) { g_dial = 1; }

// The monotonic clock keeps the timers right when the system time is set. 12 s and 345678901 ns
// give 12345.
int64_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void complain(const std::string& text) { std::fprintf(stderr, "meter-sim: %s\n", text.c_str()); }

// Signals wait blocked and are taken only inside ppoll, so no wake-up is missed.
sigset_t install_signal_handlers() {
  const std::pair<int, void (*)(int)> handlers[] = {{SIGINT, on_stop},
                                                    {SIGTERM, on_stop},
                                                    {SIGHUP, on_stop},
                                                    {SIGUSR1, on_wake},
                                                    {SIGUSR2, on_dial}};
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (const auto& [signal, handler] : handlers) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigaddset(&blocked, signal);
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed client or stdout must not end us
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  sigset_t during_poll = previous;
  // ppoll gets the mask the process started with, minus these signals, so they get through there
  // even if they were blocked at the start.
  for (const auto& [signal, handler] : handlers) sigdelset(&during_poll, signal);
  return during_poll;
}

void record_sent(int record, const char* bytes, size_t size) {
  // A negative descriptor means no recording. A short write goes on from where it stopped; an
  // error gives up on this chunk without disturbing the meter's line.
  while (record >= 0 && size > 0) {
    const ssize_t put = write(record, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
}

// Writes what the descriptor takes now; false when the other end has gone.
bool write_some(int fd, std::string& out, int record) {
  while (!out.empty()) {
    const ssize_t put = write(fd, out.data(), out.size());
    // Only bytes the descriptor took are recorded and removed: with 100 waiting and 60 taken, the
    // last 40 stay in `out` for a later call.
    if (put > 0) {
      record_sent(record, out.data(), static_cast<size_t>(put));
      out.erase(0, static_cast<size_t>(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      // A full descriptor still counts as success, with the rest kept in `out`; other errors mean
      // the far end is gone.
      return put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

// Standard input cut into lines for the dial.
struct DialInput {
  bool open = false;
  std::string partial;

  // Reads what is there; hands each whole line to the meter.
  void read_available(ScpiMeter& meter) {
    char buffer[1024];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) {
      if (errno != EINTR && errno != EAGAIN) open = false;
      return;
    }
    // End of input. Clearing `open` takes standard input out of the poll set and lets the loop
    // below hand over a last line without a newline.
    if (got == 0) open = false;
    partial.append(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    // With "VOLT\nRES" at end of input, the first turn finds the newline at 4 and hands over
    // "VOLT"; the second finds none and takes "RES" whole. While input is open, "RES" would stay
    // in `partial` until its newline comes.
    for (size_t end;
         (end = partial.find('\n')) != std::string::npos || (!open && !partial.empty());) {
      if (end == std::string::npos) end = partial.size();
      std::string line = partial.substr(0, end);
      partial.erase(0, std::min(end + 1, partial.size()));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (const std::string error = meter.dial_line(line); !error.empty()) complain(error);
    }
  }
};

}  // namespace

int run_scpi(const Options& options, const ScpiOptions& scpi, const std::string& program) {
  // The name must already be known to be in the table, because a null result would be dereferenced
  // here.
  const SimModel& model = *find_sim_model(scpi.model);
  // A given seed makes the random sequence repeatable; otherwise the clock varies it from run to
  // run.
  std::mt19937 random(options.seed ? *options.seed : static_cast<uint32_t>(now_ms()));
  ScpiMeterSettings settings;
  if (scpi.ident_given) settings.identity = options.ident;
  settings.identity_delay_ms = options.delay_ms;
  settings.answering = !options.no_answer;
  settings.split = options.split;
  settings.garbage = options.garbage;
  settings.noise_before_idn = options.noise_before_idn;
  settings.terminal_mode = scpi.terminal_mode;
  if (scpi.rate_given) settings.rate = options.rate;
  ScpiMeter meter(model, settings, random);

  const sigset_t poll_mask = install_signal_handlers();
  int record = -1;
  if (!options.record.empty()) {
    record = ::open(options.record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (record < 0) {
      complain("cannot write " + options.record);
      return 1;
    }
  }

  // One end or the other: the program's bytes come and go on `line`.
  PseudoTerminal terminal;
  TcpPort tcp;
  const int64_t started = now_ms();
  meter.start(started);
  std::string out;
  std::string where;
  if (scpi.tcp_port) {
    if (const std::string error = tcp.open(*scpi.tcp_port); !error.empty()) {
      complain(error);
      return 1;
    }
    where = "socket://127.0.0.1:" + std::to_string(tcp.port());
  } else {
    if (const std::string error = terminal.open(); !error.empty()) {
      complain(error);
      return 1;
    }
    // The noise must be waiting before anyone can open the device.
    out = meter.take_output(started);
    // What is left in `out` was not taken by the terminal, so the difference is the count to wait
    // for: 10 bytes of noise with 3 left over means 7. The link and the printed name come only
    // after this.
    const size_t noise = out.size();
    write_some(terminal.master(), out, record);
    terminal.wait_until_waiting(noise - out.size(), 1000);
    if (!options.link.empty()) {
      if (const std::string error = make_link(options.link, terminal.device()); !error.empty()) {
        complain(error);
        return 1;
      }
    }
    where = terminal.device();
  }
  std::printf("%s\n", where.c_str());
  // Into a pipe, stdout is buffered in full, and a program waiting for this line would not see it
  // without the flush.
  std::fflush(stdout);
  if (options.verbose) complain(std::string(model.name) + " on " + where + " (" + program + ")");

  DialInput dial_input{options.source == Source::kStdin, {}};
  // 2.5 seconds gives started + 2500. Zero and negative settings both come out as 0, which the
  // loop reads as no timer.
  auto at = [&](double seconds) {  // a time after the start; 0 for never
    return seconds > 0 ? started + std::llround(seconds * 1000) : 0;
  };
  const int64_t hangup_at = at(options.hangup_after);
  const int64_t silent_at = at(scpi.silent_after);
  int64_t next_dial = at(scpi.dial_seconds);
  int64_t master_quiet_until = 0;
  bool fallen_silent = false;
  auto report = [&] {
    // The log is emptied even when nothing is printed, so it cannot grow over a long run.
    for (; !meter.log.empty(); meter.log.pop_front()) {
      if (options.verbose) complain(meter.log.front());
    }
  };

  while (!g_stop) {
    int64_t now = now_ms();
    if (hangup_at != 0 && now >= hangup_at) {
      // The link goes before the device it points to, so nobody can follow it to a dead terminal.
      // Closing the end that was not opened does nothing for TCP, whose descriptors are then -1.
      if (!options.link.empty()) remove_link(options.link, terminal.device());
      terminal.hang_up();
      tcp.close_all();
      if (options.verbose) complain("hung up");
      return 0;
    }
    if (silent_at != 0 && now >= silent_at && !fallen_silent) {
      fallen_silent = true;  // once: SIGUSR1 may wake it for good
      meter.set_answering(false);
      if (options.verbose) complain("fallen silent");
    }
    // Handled after the silence timer, so when both fall in one pass the meter ends up answering.
    if (g_wake) {
      g_wake = 0;
      meter.set_answering(true);
      if (options.verbose) complain("woken: answering from now on");
    }
    const bool timed_dial = next_dial != 0 && now >= next_dial;
    if (g_dial || timed_dial) {
      g_dial = 0;
      meter.turn_dial();
      // Counted from the time the turn was due, not from now, so lateness does not add up. If
      // several turns were missed, the wait below is 0 and they are made up one per pass.
      if (timed_dial) next_dial += std::llround(scpi.dial_seconds * 1000);
      if (options.verbose) complain("dial turned: " + meter.describe());
    }

    // Under TCP this is -1 while no client is connected, and replies are then left with the meter.
    const int line = scpi.tcp_port ? tcp.client() : terminal.master();
    if (line >= 0) {
      const std::string due = meter.take_output(now);
      // A reply that would pass the cap is dropped whole, never cut: with 65530 bytes waiting, a
      // 20-byte reply is lost and the 65530 stay.
      if (out.size() + due.size() <= kOutputCap) out += due;
      if (!write_some(line, out, record) && scpi.tcp_port) {
        tcp.close_client();  // the program has gone
        meter.connection_closed();
        out.clear();
      }
    }

    int64_t wake = now + 1000;
    // Replies count as a timer only while there is a line to send them on; otherwise one already
    // due would keep the wait at 0 and the loop would spin.
    if (const std::optional<int64_t> next = meter.next_due(); next && line >= 0)
      wake = std::min(wake, *next);
    // silent_at stays in the past once it has fired, so it is replaced by 0 here; left in, it
    // would make each later wait 0.
    for (const int64_t timer : {hangup_at, next_dial, fallen_silent ? int64_t{0} : silent_at}) {
      if (timer != 0) wake = std::min(wake, timer);
    }
    if (master_quiet_until > now) wake = std::min(wake, master_quiet_until);
    const int64_t wait = std::max<int64_t>(0, wake - now);
    const timespec timeout{static_cast<time_t>(wait / 1000),
                           static_cast<long>(wait % 1000) * 1000000};

    pollfd fds[3];
    nfds_t count = 0;
    int line_index = -1, listener_index = -1, stdin_index = -1;
    // The client is asked for again, since the failed write above may have closed it. A master
    // that hung up at 1000 is left out until 1050, because its hang-up would otherwise end each
    // ppoll at once.
    const int watched =
        scpi.tcp_port ? tcp.client() : (master_quiet_until <= now ? terminal.master() : -1);
    if (watched >= 0) {
      line_index = static_cast<int>(count);
      // POLLOUT is asked for only with bytes waiting; an idle line is nearly always writable and
      // would end the wait at once. The write itself happens at the top of the next pass.
      fds[count++] = {watched, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
    }
    if (scpi.tcp_port) {
      listener_index = static_cast<int>(count);
      fds[count++] = {tcp.listener(), POLLIN, 0};
    }
    if (dial_input.open) {
      stdin_index = static_cast<int>(count);
      fds[count++] = {STDIN_FILENO, POLLIN, 0};
    }
    // A timeout and a signal both lead back to the top, where timers and flags are looked at.
    if (ppoll(fds, count, &timeout, &poll_mask) <= 0) continue;

    // The wait may have lasted up to a second, so the meter needs a fresh time for the bytes it
    // receives.
    now = now_ms();
    if (line_index >= 0) {
      const short events = fds[line_index].revents;
      // Data comes before hang-up: when both are reported, the last bytes are read first and the
      // hang-up is seen in a later pass.
      if (events & POLLIN) {
        char buffer[512];
        const ssize_t got = read(watched, buffer, sizeof buffer);
        if (got > 0) {
          meter.receive(std::string(buffer, static_cast<size_t>(got)), now);
        } else if (scpi.tcp_port && (got == 0 || (errno != EAGAIN && errno != EINTR))) {
          tcp.close_client();  // the program closed its connection
          meter.connection_closed();
          out.clear();
          if (options.verbose) complain("connection closed");
        }
        report();
      } else if (events & (POLLHUP | POLLERR)) {
        if (scpi.tcp_port) {
          tcp.close_client();
          meter.connection_closed();
          out.clear();
        } else {
          master_quiet_until = now + 50;  // no slave side: do not spin
        }
      }
    }
    if (listener_index >= 0 && (fds[listener_index].revents & POLLIN)) {
      if (tcp.accept_client()) {
        // What waited for the old connection is not the new one's; the noise of
        // --noise-before-idn waits for each new one.
        meter.connection_closed();
        // The clock of the meter's start moves to this connection.
        meter.start(now);
        out.clear();
        if (options.verbose) complain("connection accepted");
      }
    }
    // A closed pipe may report only POLLHUP. It must still be read, as the read of 0 bytes is what
    // clears `open` and stops the polling.
    if (stdin_index >= 0 && (fds[stdin_index].revents & (POLLIN | POLLHUP | POLLERR))) {
      dial_input.read_available(meter);
      if (options.verbose) complain("dial: " + meter.describe());
    }
  }
  if (!options.link.empty()) remove_link(options.link, terminal.device());
  return 0;
}

}  // namespace dialwise::meter_sim
