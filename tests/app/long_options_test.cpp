// The words with two dashes: which are known, how the walk over the option letters
// steps over them without changing what any other word means, and which one decides
// the answer given without a window.
#include "app/long_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/command_line.h"
#include "base/app_state.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

TEST(LongOption, OnlyTheExactSpellingCounts) {
  struct Case {
    const char* word;
    std::optional<LongOption> option;
  };
  const Case cases[] = {
      {"--help", LongOption::kHelp},
      {"--version", LongOption::kVersion},
      {"--list-ports", LongOption::kListPorts},
      {"--find", LongOption::kFind},
      {"--HELP", std::nullopt},
      {"--Find", std::nullopt},
      {"--hel", std::nullopt},
      {"--help=1", std::nullopt},
      {"-help", std::nullopt},
      {"/help", std::nullopt},
      {"--", std::nullopt},
      {"--foo", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(long_option(c.word), c.option) << c.word;
}

class LongOptionsOnTheCommandLine : public ::testing::Test {
 protected:
  void command_line(const std::string& arguments) {
    reset_program_state();
    fake.process.command = "/opt/meters/dialwise " + arguments;
  }
  testing::FakeServices fake;
  testing::ScopedFakeScreen display;
};

TEST_F(LongOptionsOnTheCommandLine, TheWalkStepsOverThemAndNoOtherWordChangesItsMeaning) {
  struct Case {
    const char* arguments;
    int16_t result;
    const char* port;
    int8_t logging;
    int16_t rows;
    int16_t webport;
    bool usage;  // the usage text was shown (and a key awaited)
  };
  const Case cases[] = {
      {"--find -port8080", -1, "", -1, 0, 8080, false},
      {"-port8080 --find -nolog -rows20", -1, "", 0, 21, 8080, false},
      {"--find", -1, "", -1, 0, 0, false},
      // A port named with --find: the port counts, and nothing is searched.
      {"COM3 --find -nolog", -1, "COM3", 0, 0, 0, false},
      {"--find /dev/ttyUSB0", -1, "/dev/ttyUSB0", -1, 0, 0, false},
      // --find counts after a word that ended the walk, as every long option does.
      {"-x --find -nolog", -1, "", -1, 0, 0, false},
      // An unknown word with two dashes keeps its old meaning: it ends the walk.
      {"COM3 --foo -nolog", -1, "COM3", -1, 0, 0, false},
      {"COM3 --FIND -nolog", -1, "COM3", -1, 0, 0, false},
      {"--foo COM3", 0, "", -1, 0, 0, true},
      {"--FIND", 0, "", -1, 0, 0, true},
      {"-nolog", 0, "", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    command_line(c.arguments);
    display.screen.key_waits = 0;
    display.screen.keys = {"x"};
    EXPECT_EQ(GETPARAMS(), c.result) << c.arguments;
    EXPECT_EQ(APP.PORT, c.port) << c.arguments;
    EXPECT_EQ(APP.LOGGING, c.logging) << c.arguments;
    EXPECT_EQ(APP.ROWS, c.rows) << c.arguments;
    EXPECT_EQ(APP.WEBPORT, c.webport) << c.arguments;
    EXPECT_EQ(display.screen.key_waits, c.usage ? 1 : 0) << c.arguments;
  }
}

TEST_F(LongOptionsOnTheCommandLine, TheFirstAnsweringOptionDecides) {
  struct Case {
    const char* arguments;
    std::optional<LongOption> answer;
  };
  const Case cases[] = {
      {"--help", LongOption::kHelp},
      {"COM3 -nolog --version", LongOption::kVersion},
      {"--version --help", LongOption::kVersion},
      {"--help --version", LongOption::kHelp},
      {"--find --list-ports", LongOption::kListPorts},
      {"-x --help", LongOption::kHelp},
      {"--find -port8080", std::nullopt},
      {"COM3 --HELP", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    command_line(c.arguments);
    EXPECT_EQ(first_answering_option(), c.answer) << c.arguments;
    EXPECT_EQ(long_option_given(LongOption::kFind),
              std::string(c.arguments).find("--find") != std::string::npos)
        << c.arguments;
  }
}

}  // namespace
}  // namespace dialwise
