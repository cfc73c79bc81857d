// The command line is split once into words at spaces, and the walk over the words
// sets the port, logging, table rows and web port, or shows the usage text.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "identity/identity.h"
#include "screen/presentation/extras_view.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { fake.process.exe = "/opt/meters/meter45"; }

  std::vector<std::string> words(const std::string& command) {
    fake.process.command = command;
    std::vector<std::string> result;
    const int count = std::stoi(GETCOMMAND(-1));
    for (int i = 0; i <= count; ++i) result.push_back(GETCOMMAND(static_cast<int16_t>(i)));
    return result;
  }

  testing::FakeServices fake;
  testing::ScopedFakeScreen display;
};

using Words = std::vector<std::string>;

TEST_F(CommandLine, GetCommandHandsOutTheWordsByIndex) {
  fake.process.command = "prog.exe COM3 -nolog";
  EXPECT_EQ(GETCOMMAND(-1), "2");
  EXPECT_EQ(GETCOMMAND(-32768), "2");
  EXPECT_EQ(GETCOMMAND(0), "prog.exe");
  EXPECT_EQ(GETCOMMAND(1), "COM3");
  EXPECT_EQ(GETCOMMAND(2), "-nolog");
  EXPECT_EQ(GETCOMMAND(3), "");
  EXPECT_EQ(GETCOMMAND(5), "");
  EXPECT_EQ(GETCOMMAND(100), "");
  EXPECT_EQ(GETCOMMAND(32767), "");
}

TEST_F(CommandLine, SplitsAtSpacesOnly) {
  struct Case {
    const char* command;
    Words words;
  };
  const Case cases[] = {
      {"prog", {"prog"}},
      {"   prog    COM3  -nolog   ", {"prog", "COM3", "-nolog"}},
      {"prog\tCOM3 -n", {"prog\tCOM3", "-n"}},  // a tab is an ordinary character
      {"\"/opt/my meters/dialwise\" COM3", {"\"/opt/my", "meters/dialwise\"", "COM3"}},
      {"prog COM3\r\n", {"prog", "COM3\r\n"}},
  };
  for (const Case& c : cases) {
    reset_program_state();
    EXPECT_EQ(words(c.command), c.words) << '"' << c.command << '"';
  }
}

TEST_F(CommandLine, SplitsOnlyOnceUnlessTheFirstWordIsEmpty) {
  fake.process.command = "";
  EXPECT_EQ(GETCOMMAND(-1), "0");
  EXPECT_EQ(GETCOMMAND(0), "");

  // Nothing was found, so the next call looks at the command line again.
  fake.process.command = "prog COM3";
  EXPECT_EQ(GETCOMMAND(-1), "1");
  EXPECT_EQ(GETCOMMAND(1), "COM3");

  // From now on the table stands.
  fake.process.command = "other COM4 -nolog";
  EXPECT_EQ(GETCOMMAND(-1), "1");
  EXPECT_EQ(GETCOMMAND(0), "prog");
  EXPECT_EQ(GETCOMMAND(1), "COM3");
}

TEST_F(CommandLine, ReadsOnlyTheFirst1000Characters) {
  const std::string filler(990, 'x');
  // Exactly 1000 characters: the last word is whole.
  EXPECT_EQ(words("prog " + filler + " COM3"), (Words{"prog", filler, "COM3"}));
  // 1002 characters: the cut falls inside the last word.
  reset_program_state();
  EXPECT_EQ(words("prog " + filler + "xx COM3"), (Words{"prog", filler + "xx", "CO"}));
  // A word that begins after the cut is gone.
  reset_program_state();
  EXPECT_EQ(words("prog " + filler + "xxxx COM3"), (Words{"prog", filler + "xxxx"}));
}

TEST_F(CommandLine, KeepsTheFirst101WordsAndDropsTheRest) {
  std::string command = "prog";
  Words expected = {"prog"};
  for (int i = 1; i <= 130; ++i) {
    std::string word = "w";
    word += std::to_string(i);
    command += " " + word;
    if (i <= 100) expected.push_back(word);
  }
  ASSERT_LT(command.size(), 1000u);
  EXPECT_EQ(words(command), expected);
  EXPECT_EQ(GETCOMMAND(-1), "100");
  EXPECT_EQ(GETCOMMAND(100), "w100");
  EXPECT_EQ(GETCOMMAND(101), "");
}

TEST(SplitCommandLine, WordLimitAndCut) {
  EXPECT_TRUE(split_command_line("").empty());
  EXPECT_TRUE(split_command_line("     ").empty());
  EXPECT_EQ(split_command_line(std::string(1200, 'a')).front().size(), 1000u);
  EXPECT_EQ(split_command_line(std::string(900, ' ') + " a b").size(), 2u);
}

TEST(Capitalise, OnlyAsciiLetters) {
  EXPECT_EQ(capitalise("com3 -rows20 /dev/ttyUSB0"), "COM3 -ROWS20 /DEV/TTYUSB0");
  EXPECT_EQ(capitalise("az{`@[\xe6\xea"), "AZ{`@[\xe6\xea");  // bytes above 127 stay
}

struct ParamsCase {
  const char* arguments;  // after the program's own word
  int16_t result;
  const char* port;
  int8_t logging;
  int16_t rows;
  int16_t webport;
};

TEST_F(CommandLine, GetParamsReadsPortAndOptions) {
  const ParamsCase cases[] = {
      {"COM3", -1, "COM3", -1, 0, 0},
      {"com3 -rows20 -port8080 -nolog", -1, "COM3", 0, 21, 8080},
      {"  COM3    -nolog  ", -1, "COM3", 0, 0, 0},
      {"COM1 COM2", -1, "COM2", -1, 0, 0},
      {"COMPUTER", -1, "COMPUTER", -1, 0, 0},
      {"com", -1, "COM", -1, 0, 0},
      // rows: one header row plus 3 to 110 table rows
      {"COM3 -rows", -1, "COM3", -1, 4, 0},
      {"COM3 -rows2", -1, "COM3", -1, 4, 0},
      {"COM3 -rows3", -1, "COM3", -1, 4, 0},
      {"COM3 -rows2.5", -1, "COM3", -1, 4, 0},
      {"COM3 -rows3.5", -1, "COM3", -1, 5, 0},
      {"COM3 -rows110", -1, "COM3", -1, 111, 0},
      {"COM3 -rows111", -1, "COM3", -1, 111, 0},
      {"COM3 -rows500", -1, "COM3", -1, 111, 0},
      {"COM3 /R20", -1, "COM3", -1, 21, 0},
      // web port
      {"COM3 -port8080", -1, "COM3", -1, 0, 8080},
      {"COM3 /P8080", -1, "COM3", -1, 0, 8080},
      {"COM3 -p8080", -1, "COM3", -1, 0, 8080},
      {"COM3 -port-80", -1, "COM3", -1, 0, 80},
      {"COM3 -port40000", -1, "COM3", -1, 0, 0},
      {"COM3 -port99999", -1, "COM3", -1, 0, 9999},
      {"COM3 -p&H1F90", -1, "COM3", -1, 0, 8080},
      {"COM3 -p&h1f90", -1, "COM3", -1, 0, 8080},
      {"COM3 -p&O17620", -1, "COM3", -1, 0, 8080},
      {"COM3 -p&B1111110010000", -1, "COM3", -1, 0, 8080},
      {"COM3 -p8E3", -1, "COM3", -1, 0, 8000},
      {"COM3 -p8D3", -1, "COM3", -1, 0, 8000},
      {"COM3 -p8F3", -1, "COM3", -1, 0, 8000},
      {"COM3 -port", -1, "COM3", -1, 0, 0},
      {"COM3 -port8080 -port", -1, "COM3", -1, 0, 8080},  // no number keeps the earlier port
      {"COM3 -port8080 -port81", -1, "COM3", -1, 0, 81},
      // logging and the walk's end
      {"COM3 -n", -1, "COM3", 0, 0, 0},
      {"COM3 /NOTHING", -1, "COM3", 0, 0, 0},
      {"COM3 -x -nolog", -1, "COM3", -1, 0, 0},
      {"COM3 -d -nolog", -1, "COM3", 0, 0, 0},
      {"COM3 - -nolog", -1, "COM3", -1, 0, 0},  // no letter at all also ends the walk
      {"COM3 -x COM4 -port8080", -1, "COM3", -1, 0, 0},
      {"COM3 stray -nolog", -1, "COM3", 0, 0, 0},  // other words are stepped over
      {"COM3\t-nolog", -1, "COM3\t-NOLOG", -1, 0, 0},
      // device paths, as typed
      {"/dev/ttyUSB0", -1, "/dev/ttyUSB0", -1, 0, 0},
      {"/dev/serial/by-id/usb-Fluke_45-if00 -nolog", -1, "/dev/serial/by-id/usb-Fluke_45-if00", 0,
       0, 0},
      {"/dev/ttyUSB0 com4", -1, "COM4", -1, 0, 0},
      {"COM4 /dev/pts/3 -r20", -1, "/dev/pts/3", -1, 21, 0},
      // port URLs, as typed (a host name or a file name keeps its case)
      {"rfc2217://Bench-Pi:3001 -nolog", -1, "rfc2217://Bench-Pi:3001", 0, 0, 0},
      {"socket://[::1]:3000?x=1 -r20", -1, "socket://[::1]:3000?x=1", -1, 21, 0},
      {"replay:Runs/A.cap?speed=0", -1, "replay:Runs/A.cap?speed=0", -1, 0, 0},
      {"telnet://host:23", -1, "telnet://host:23", -1, 0, 0},  // fails to open, with the reason
      {"COM3 socket://h:1 com4", -1, "COM4", -1, 0, 0},        // the last port word counts
      // --capture FILE: the file is no port and no option
      {"COM3 --capture /tmp/-nolog.cap -r20", -1, "COM3", -1, 21, 0},
      {"--capture COM5 COM3", -1, "COM3", -1, 0, 0},
  };
  for (const ParamsCase& c : cases) {
    reset_program_state();
    fake.process.command = std::string("/opt/meters/meter45 ") + c.arguments;
    EXPECT_EQ(GETPARAMS(), c.result) << c.arguments;
    EXPECT_EQ(APP.PORT, c.port) << c.arguments;
    EXPECT_EQ(APP.LOGGING, c.logging) << c.arguments;
    EXPECT_EQ(APP.ROWS, c.rows) << c.arguments;
    EXPECT_EQ(APP.WEBPORT, c.webport) << c.arguments;
  }
  EXPECT_EQ(display.screen.key_waits, 0) << "a port was named every time: no usage text";
}

// S and T are option letters: they show the statistics line or the trend band from
// the start, and the walk goes on after them (-stats -nolog switches logging off).
TEST_F(CommandLine, StatisticsAndTrendOptions) {
  struct Case {
    const char* arguments;
    bool statistics, trend;
    int8_t logging;
  };
  const Case cases[] = {
      {"COM3", false, false, -1},
      {"COM3 -s", true, false, -1},
      {"COM3 -t", false, true, -1},
      {"COM3 /S /T", true, true, -1},
      {"COM3 -stats -trend -nolog", true, true, 0},
      {"COM3 -x -s", false, false, -1},  // the walk ended before it
  };
  for (const Case& c : cases) {
    reset_program_state();
    fake.process.command = std::string("/opt/meters/meter45 ") + c.arguments;
    EXPECT_EQ(GETPARAMS(), -1) << c.arguments;
    EXPECT_EQ(extras_view().statistics, c.statistics) << c.arguments;
    EXPECT_EQ(extras_view().trend, c.trend) << c.arguments;
    EXPECT_EQ(APP.LOGGING, c.logging) << c.arguments;
  }
}

const std::vector<std::string> kUsageCalls = {
    "color 15 0",
    "locate 4 1 hidden",
    "print ' Usage: meter45 com# [-port##] [-nolog] [-rows#]' eol",
    "print '         com#    = Serial port the Fluke is connected to' eol",
    "print '         -port## = Enable webserver on port ##' eol",
    "print '         -nolog  = Do not log to file' eol",
    "print '         -rows#  = Number of rows view in table-mode' eol",
    "print '         -s      = Show statistics (key S)' eol",
    "print '         -t      = Show the trend (key T)' eol",
    "wait_key",
};

TEST_F(CommandLine, NoPortShowsTheUsageTextAndWaitsForAKey) {
  const char* commands[] = {
      "/opt/meters/meter45",
      "/opt/meters/meter45 -x COM3",  // the walk stops before the port
      "/opt/meters/meter45 -nolog -port8080",
      "/opt/meters/meter45 /DEV/ttyUSB0",  // not a device path: the ignored option D
      "/opt/meters/meter45 ports",
      "",
  };
  for (const char* command : commands) {
    reset_program_state();
    display.screen.calls.clear();
    display.screen.keys = {"x"};
    fake.process.command = command;
    EXPECT_EQ(GETPARAMS(), 0) << command;
    EXPECT_EQ(APP.PORT, "") << command;
    EXPECT_EQ(display.screen.calls, kUsageCalls) << command;
    EXPECT_TRUE(display.screen.keys.empty()) << "the key was taken: " << command;
  }
}

TEST_F(CommandLine, UsageNamesTheProgramAfterItsFile) {
  fake.process.exe = "/usr/local/bin/meter";
  fake.process.command = "meter -nolog";
  EXPECT_EQ(GETPARAMS(), 0);
  EXPECT_EQ(APP.LOGGING, 0);
  ASSERT_GE(display.screen.calls.size(), 3u);
  EXPECT_EQ(display.screen.calls[2], "print ' Usage: meter com# [-port##] [-nolog] [-rows#]' eol");
}

}  // namespace
}  // namespace dialwise

namespace dialwise {
namespace {

// A -port number that the rules change or ignore, and an unknown long option, are told
// on standard error; what the rules make of them stays as it was.
TEST(CommandLineNotes, ChangedPortsAndUnknownLongOptionsAreToldOnStandardError) {
  struct Case {
    const char* command;
    int16_t port;       // what the rules give
    const char* error;  // standard error, exactly
  };
  const Case cases[] = {
      {"meter45 COM3 -port8080", 8080, ""},
      {"meter45 COM3 -port-80", 80, ""},
      {"meter45 COM3 -port99999", 9999,
       "meter45: -port99999: not a port from 1 to 32767; the web server uses port 9999\n"},
      {"meter45 COM3 -port70000", 4464,
       "meter45: -port70000: not a port from 1 to 32767; the web server uses port 4464\n"},
      {"meter45 COM3 -port32768", 2768,
       "meter45: -port32768: not a port from 1 to 32767; the web server uses port 2768\n"},
      {"meter45 COM3 -port40000", 0,
       "meter45: -port40000: not a port from 1 to 32767; no web server\n"},
      {"meter45 COM3 -port0", 0, "meter45: -port0: not a port from 1 to 32767; no web server\n"},
      {"meter45 COM3 -portable", 0, "meter45: -portable: no port number; no web server\n"},
      {"meter45 COM3 -p8080 -port40000", 8080,
       "meter45: -port40000: not a port from 1 to 32767; the web server uses port 8080\n"},
      {"meter45 COM3 --fnd -port8080", 0,
       "meter45: unknown option --fnd: it and the words after it are ignored\n"},
      {"meter45 COM3 -x -port8080", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testing::FakeServices fake;
    testing::ScopedFakeScreen display;
    fake.process.exe = "/opt/meters/meter45";
    fake.process.command = c.command;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GETPARAMS(), kTrue);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.error);
    EXPECT_EQ(APP.WEBPORT, c.port);
    EXPECT_EQ(APP.PORT, "COM3");
  }
}

}  // namespace
}  // namespace dialwise
