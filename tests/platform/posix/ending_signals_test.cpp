// The ending signals on the real process, in a child of the test: each of SIGINT,
// SIGTERM and SIGHUP is only recorded (the process lives on, Process::end_requested
// answers true), and a long sleep of the real clock that the signal interrupts returns
// instead of sleeping on.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/posix/platform_services.h"

namespace dialwise::platform::posix {
namespace {

// What the child reports by its exit code.
constexpr int kRecorded = 7;  // not 0: a handler that exits at once gives 0
constexpr int kNotRecorded = 8;

TEST(EndingSignals, EachIsRecordedAndCutsTheSleepItInterrupts) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      install_end_handler();
      const bool before = posix_process().end_requested();
      if (write(ready[1], "!", 1) != 1) _exit(3);
      // Ten minutes: only the signal can end this sleep before the test gives up.
      posix_clock().sleep_ms(600000);
      _exit(!before && posix_process().end_requested() ? kRecorded : kNotRecorded);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // The signal may come just before the child is asleep: it is sent again until the
    // child ends, so a sleep that is resumed after it never ends.
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 600 && ended == 0; ++tries) {
      kill(child, number);
      usleep(50000);
      ended = waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the sleep went on after the signal";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), kRecorded);
  }
}

}  // namespace
// The main loop sleeps in poll() on the end request's descriptor as well: a signal
// that comes before the poll begins (sent once, before the child sleeps) still ends
// it, because the descriptor stays readable.
TEST(EndingSignals, TheEndRequestsDescriptorWakesAPollThatBeginsAfterTheSignal) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    install_end_handler();
    const std::optional<Waitable> end = posix_process().end_waitable();
    if (!end) _exit(kNotRecorded);
    raise(SIGTERM);  // recorded before anyone sleeps
    pollfd wake{static_cast<int>(end->handle), POLLIN, 0};
    // Ten minutes: only the readable descriptor can end this poll before the test gives up.
    const int ready_count = poll(&wake, 1, 600000);
    _exit(ready_count == 1 && posix_process().end_requested() ? kRecorded : kNotRecorded);
  }
  close(ready[1]);
  close(ready[0]);
  int status = 0;
  pid_t ended = 0;
  for (int tries = 0; tries < 200 && ended == 0; ++tries) {
    usleep(50000);
    ended = waitpid(child, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the poll slept through the signal that came before it";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kRecorded);
}

}  // namespace dialwise::platform::posix
