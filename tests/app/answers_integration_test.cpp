// The real program asked --help, --version and --list-ports with no X display at all:
// the answer on standard output, nothing on standard error, exit code 0, and no
// device opened; exit code 1 when standard output cannot take the answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

// The usage screen's lines, which --help begins with.
const std::string kUsage =
    " Usage: dialwise com# [-port##] [-nolog] [-rows#]\n"
    "         com#    = Serial port the Fluke is connected to\n"
    "         -port## = Enable webserver on port ##\n"
    "         -nolog  = Do not log to file\n"
    "         -rows#  = Number of rows view in table-mode\n"
    "         -s      = Show statistics (key S)\n"
    "         -t      = Show the trend (key T)\n";

// The exit code is optional, and an empty one compares unequal to 0, so a run that yields no code
// fails the checks instead of passing as a success.
struct Answered {
  std::optional<int> exit_code;
  std::string output;
  std::string errors;
};

// Runs the program with no display in its environment and waits for its end.
Answered ask(std::vector<std::string> args, std::map<std::string, std::string> env = {},
             const std::string& executable = DIALWISE_EXE) {
  ProgramOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  // These are taken out so that a display in the tester's own session cannot hide a dependence on
  // one.
  options.env_removed = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"};
  options.executable = executable;
  ProgramRun run(options);
  Answered answered;
  // The wait comes before the output is collected, so the strings hold everything the program
  // wrote up to its end.
  answered.exit_code = run.wait_exit(seconds(10));
  answered.output = run.output();
  answered.errors = run.error_output();
  return answered;
}

TEST(AnswersWithoutADisplay, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string output_start;
  };
  // The answer must win wherever its option stands: after a port and a valid option, and even
  // after the unknown -x. When both are given, --version first beats the --help that follows.
  const Case cases[] = {
      {{"--help"}, kUsage + "    or: dialwise --find [-port##] [-nolog] [-rows#]\n"},
      {{"COM3", "-nolog", "--help"}, kUsage},
      {{"-x", "--help"}, kUsage},
      {{"--version"}, "dialwise 25.10.22.5\n"},
      {{"--version", "--help"}, "dialwise 25.10.22.5\n"},
  };
  for (const Case& c : cases) {
    const std::string named = c.args.back();
    SCOPED_TRACE(c.args.front() + " ... " + named);
    const Answered answered = ask(c.args);
    EXPECT_EQ(answered.exit_code, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test; the text after
    // the usage lines is left open here.
    EXPECT_EQ(answered.output.rfind(c.output_start, 0), 0u) << answered.output;
    EXPECT_EQ(answered.errors, "");
  }
  const Answered help = ask({"--help"});
  // These are looked for anywhere in the help, so its wording and order may change as long as each
  // name is still mentioned.
  for (const char* option : {"--find", "--list-ports", "--help", "--version", "DIALWISE_PORTS"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  // The table above checks just the start, so this exact comparison makes sure that nothing
  // follows the version line.
  EXPECT_EQ(ask({"--version"}).output, "dialwise 25.10.22.5\n");
}

// The usage line is expected to follow the name of the executable that was run, while the version
// line keeps the fixed product name.
TEST(AnswersWithoutADisplay, ACopyUnderAnotherNameUsesItInTheUsageButNotInTheVersion) {
  TempDir dir;
  const std::string copy = dir.path() + "/meter45";
  std::filesystem::copy_file(DIALWISE_EXE, copy);
  // The owner needs the execute permission to start the copy, whatever mode the built program had.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  const Answered help = ask({"--help"}, {}, copy);
  EXPECT_EQ(help.output.rfind(" Usage: meter45 com# [-port##] [-nolog] [-rows#]\n", 0), 0u)
      << help.output;
  EXPECT_EQ(ask({"--version"}, {}, copy).output, "dialwise 25.10.22.5\n");
}

TEST(AnswersWithoutADisplay, AnAnswerThatCannotBeWrittenEndsWithExitCode1) {
  ProgramOptions options;
  options.args = {"--help"};
  options.env_removed = {"DISPLAY"};
  // On Linux each write to /dev/full fails with ENOSPC, which gives a full disk without filling
  // one. The message expected below is that error's text.
  options.output_file = "/dev/full";
  ProgramRun run(options);
  EXPECT_EQ(run.wait_exit(seconds(10)), 1);
  EXPECT_EQ(run.error_output(), "dialwise: write error: No space left on device\n");
}

TEST(ListPorts, WithNoSerialDeviceItSaysSoPlainly) {
  // An empty directory as the system root leaves no devices to find, so the result does not depend
  // on the machine that runs the test.
  TempDir empty_system;
  const Answered answered = ask({"--list-ports"}, {{"DIALWISE_SYSROOT", empty_system.path()}});
  EXPECT_EQ(answered.exit_code, 0);
  EXPECT_EQ(answered.output,
            "No serial ports found (looked for /dev/ttyS* with a UART, /dev/ttyUSB*, "
            "/dev/ttyACM* and the ports in DIALWISE_PORTS).\n");
  EXPECT_EQ(answered.errors, "");
}

TEST(ListPorts, ThePortsOfTheEnvironmentComeFirstAndNoneIsOpened) {
  MeterSim first;
  MeterSim second;
  ASSERT_FALSE(first.device().empty());
  ASSERT_FALSE(second.device().empty());
  // Watch both devices for anyone opening them.
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  for (const MeterSim* sim : {&first, &second}) {
    ASSERT_GE(inotify_add_watch(watcher, sim->device().c_str(), IN_OPEN), 0);
  }
  const std::string missing = "/dev/nonexistent-dialwise-list";
  // The second simulator is put before the first, with a missing device between them. This shows
  // that the listing keeps the order of the variable and reports a bad entry without stopping at
  // it.
  const std::string ports = second.device() + ":" + missing + ":" + first.device();

  // With no system devices in the way, the whole output can be compared, not just its beginning.
  TempDir empty_system;
  const Answered answered =
      ask({"--list-ports"}, {{"DIALWISE_PORTS", ports}, {"DIALWISE_SYSROOT", empty_system.path()}});
  EXPECT_EQ(answered.exit_code, 0);
  EXPECT_EQ(answered.output, second.device() + "  can be opened\n" + missing +
                                 "  no such device\n" + first.device() + "  can be opened\n");
  EXPECT_EQ(answered.errors, "");
  char events[4096];
  // A negative result means that no open was recorded on either device. It has to be checked
  // before the test opens one itself further down.
  EXPECT_LT(read(watcher, events, sizeof events), 0) << "a device was opened";

  // On this machine's own devices the environment's ports still come first, and
  // every other line is a device of a known kind.
  const Answered here = ask({"--list-ports"}, {{"DIALWISE_PORTS", first.device()}});
  EXPECT_EQ(here.exit_code, 0);
  EXPECT_EQ(here.output.rfind(first.device() + "  can be opened\n", 0), 0u) << here.output;
  const std::regex line(R"(/dev/tty(S|USB|ACM)[0-9]+  .+)");
  // The search starts after the first line, which is the simulator's own and was checked above;
  // its path need not match the pattern.
  size_t start = here.output.find('\n') + 1;
  // Each pass takes the text up to the next newline, without it, then steps past it. If the
  // machine has no ports, find returns npos at once and the body does not run.
  for (size_t end; (end = here.output.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_TRUE(std::regex_match(here.output.substr(start, end - start), line))
        << here.output.substr(start, end - start);
  }
  // The same watch is still active, so this covers the second listing too.
  EXPECT_LT(read(watcher, events, sizeof events), 0) << "a device was opened";

  // The watch itself sees an open.
  const int fd = open(first.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_GT(read(watcher, events, sizeof events), 0);
  close(fd);
  close(watcher);
}

}  // namespace
}  // namespace dialwise::testing
