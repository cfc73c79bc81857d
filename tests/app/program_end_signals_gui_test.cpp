// Ctrl+C, SIGTERM and SIGHUP on the real program, run as an ordinary user on the
// simulator's terminal: the program ends with exit code 0 through its normal end, so
// the port's exclusive flag is cleared and the next run on the same port connects.
// That holds while the loop runs, while the meter is being identified and while an
// error box is up.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;

constexpr char kIdent[] = " 45, 0, 1.6 D1.6";  // the simulator's, as the title shows it

enum class Moment { kRunning, kIdentifying, kErrorBox };

ProgramOptions as_user(const OrdinaryUser& user, const std::string& port,
                       const std::string& work_dir) {
  ProgramOptions options;
  options.args = {port, "-rows5"};
  options.launcher = user.launcher;
  options.env = user.env;
  options.work_dir = work_dir;
  return options;
}

TEST(ProgramEndSignals, EachSignalEndsThroughTheNormalEndAndThePortIsFreeAgain) {
  const std::optional<OrdinaryUser> user = ordinary_user();
  ASSERT_TRUE(user) << "no user " << kOrdinaryUserName << ": scripts/setup --tests makes it";
  struct Case {
    int signal;
    Moment moment;
  };
  const Case cases[] = {
      // clang-format off
      {SIGINT, Moment::kRunning},     {SIGTERM, Moment::kRunning},
      {SIGHUP, Moment::kRunning},     {SIGTERM, Moment::kIdentifying},
      {SIGINT, Moment::kErrorBox},
      // clang-format on
  };
  for (const Case& c : cases) {
    const char* moment = c.moment == Moment::kRunning       ? "running"
                         : c.moment == Moment::kIdentifying ? "identifying"
                                                            : "error box up";
    SCOPED_TRACE(std::string(strsignal(c.signal)) + ", " + moment);
    // While identifying, the meter keeps silent until the first run has ended.
    std::vector<std::string> sim_options = {"--rate", "10"};
    if (c.moment == Moment::kIdentifying) sim_options.push_back("--no-answer");
    MeterSim sim(sim_options, false, user->launcher);
    ASSERT_FALSE(sim.device().empty());

    // The logs go to a directory of the user's own; for the error box, to one the
    // user may not write in.
    TempDir logs;
    if (c.moment == Moment::kErrorBox) {
      std::filesystem::permissions(logs.path(), std::filesystem::perms(0755));
    } else {
      hand_over(*user, logs.path());
    }
    {
      ProgramRun first(as_user(*user, sim.device(), logs.path()));
      ASSERT_TRUE(first.started());
      switch (c.moment) {
        case Moment::kRunning:
          ASSERT_TRUE(first.wait_for_title(std::string(kIdent) + " | ")) << first.title();
          break;
        case Moment::kIdentifying:
          ASSERT_TRUE(first.wait_for_title("connecting...)")) << first.title();
          break;
        case Moment::kErrorBox:
          ASSERT_NE(first.wait_for_other_window("Unhandled Error #70 - dialwise"), 0u)
              << first.error_output();
          break;
      }
      first.signal(c.signal);
      EXPECT_EQ(first.wait_exit(), std::optional<int>(0)) << first.error_output();
      if (c.moment == Moment::kIdentifying) {
        // Ended before it found a meter: no log was made.
        EXPECT_TRUE(logs.files().empty());
      }
    }
    if (c.moment == Moment::kIdentifying) kill(sim.pid(), SIGUSR1);  // the meter wakes up

    TempDir more_logs;
    hand_over(*user, more_logs.path());
    ProgramRun second(as_user(*user, sim.device(), more_logs.path()));
    EXPECT_TRUE(second.wait_for_title(kIdent)) << second.title() << second.error_output();
    second.key("Escape");
    EXPECT_EQ(second.wait_exit(), std::optional<int>(0));
  }
}

}  // namespace
}  // namespace dialwise::testing
