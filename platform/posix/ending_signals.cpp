// The ending signals are only recorded: the program sees the record within one pass of
// its loop (or of a message box's) and ends through its normal end, which closes the
// listener, releases the port's exclusive flag and closes the logs. Ending the process
// inside the handler would leave a pseudo-terminal's exclusive flag set for good.
#include "platform/posix/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/platform_services.h"

namespace dialwise::platform::posix {
namespace {

volatile sig_atomic_t g_ending_signal = 0;  // the last ending signal's number, 0 for none
// A pipe the handler writes a byte into: a poll() that sleeps on its reading end wakes
// even when the signal came just before the poll began.
int g_wake_pipe[2] = {-1, -1};

void record_ending_signal(int number) {
  g_ending_signal = number;
  if (g_wake_pipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(g_wake_pipe[1], &byte, 1);  // full: already awake
    errno = saved;
  }
}

}  // namespace

bool ending_signal_received() { return g_ending_signal != 0; }

int ending_signal_descriptor() { return g_wake_pipe[0]; }

void install_end_handler() {
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;  // waits then end by their time limits
  }
  struct sigaction ending {};
  ending.sa_handler = record_ending_signal;
  sigemptyset(&ending.sa_mask);
  // No SA_RESTART: a blocking call the signal interrupts returns, and the program
  // looks at the record at once instead of after the call's whole wait.
  ending.sa_flags = 0;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &ending, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A log past the file-size limit then fails its write (error 75) instead of
  // killing the program.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace dialwise::platform::posix
