// The ending signals on the real process, in a child of the test: each of SIGINT,
// SIGTERM and SIGHUP is only recorded (the process lives on, Process::end_requested
// answers true), and a long sleep of the real clock that the signal interrupts returns
// instead of sleeping on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/posix_services.h"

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
      install_ending_signals();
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
}  // namespace dialwise::platform::posix
