// What --help, --version and --list-ports answer, which command lines get an answer
// instead of a window, and the exit code when the answer cannot be delivered.
#include "app/answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/port_list.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"
#include "tests/support/test_files.h"

namespace dialwise {
namespace {

// Records what it was given; fails when told to.
class RecordingOutput final : public AnswerOutput {
 public:
  bool show(const std::string& text) override {
    shown.push_back(text);
    return delivers;
  }
  std::vector<std::string> shown;
  bool delivers = true;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

class Answers : public ::testing::Test {
 protected:
  void SetUp() override { fake.process.exe = "/opt/meters/dialwise"; }
  void command_line(const std::string& arguments) {
    reset_program_state();
    fake.process.command = fake.process.exe + " " + arguments;
  }
  testing::FakeServices fake;
  testing::ScopedFakeScreen display;
};

TEST_F(Answers, HelpHoldsTheUsageScreensLinesThenTheLongOptions) {
  fake.process.exe = "/opt/meters/meter45";  // named after its file, like the usage screen
  const std::vector<std::string> usage = usage_lines();
  const std::vector<std::string> help = lines_of(help_text());
  ASSERT_GT(help.size(), usage.size());
  EXPECT_EQ(std::vector<std::string>(help.begin(), help.begin() + static_cast<long>(usage.size())),
            usage);
  EXPECT_EQ(help[0], " Usage: meter45 com# [-port##] [-nolog] [-rows#]");
  const std::string rest = help_text().substr(help_text().find(usage.back()));
  for (const char* expected :
       {"    or: meter45 --find [-port##] [-nolog] [-rows#]",
        "         --find       = ", "         --list-ports = ", "         --help       = ",
        "         --version    = ", "DIALWISE_PORTS", "man dialwise"}) {
    EXPECT_NE(rest.find(expected), std::string::npos) << expected;
  }
  for (const std::string& line : help) EXPECT_LE(line.size(), 79u) << line;
}

// Windows names its ports COM1 to COM255 and has no device paths or manual pages:
// the notes after the options say what holds there.
TEST_F(Answers, HelpNotesFollowHowTheSystemNamesItsPorts) {
  const struct {
    platform::PortNaming naming;
    std::vector<const char*> present, absent;
  } cases[] = {
      {platform::PortNaming::kDevicePaths,
       {"/dev/ttyUSB0", "/dev/ttyS<n-1>", "man dialwise"},
       {"Windows"}},
      {platform::PortNaming::kComNames,
       {"Device Manager", "COM1 to COM255, the name Windows"},
       {"/dev/", "man dialwise"}},
  };
  for (const auto& c : cases) {
    fake.devices.port_naming = c.naming;
    const std::string help = help_text();
    for (const char* part : c.present) EXPECT_NE(help.find(part), std::string::npos) << part;
    for (const char* part : c.absent) EXPECT_EQ(help.find(part), std::string::npos) << part;
    EXPECT_NE(help.find("DIALWISE_PORTS"), std::string::npos);
    EXPECT_NE(help.find("Esc or closing the window ends the program."), std::string::npos);
    for (const std::string& line : lines_of(help)) EXPECT_LE(line.size(), 79u) << line;
  }
}

TEST_F(Answers, VersionIsTheProgramsNameAndTheVersionInItsRecord) {
  std::string record = testing::read_file(DIALWISE_BUILD_DIR "/version_record/version_record.bin");
  ASSERT_GT(record.size(), 56u);
  fake.process.record = record;
  EXPECT_EQ(version_text(), "dialwise 25.10.22.5\n");
  // The numbers come from the record: another record, another version.
  record[50] = 3;  // the major number's low byte
  fake.process.record = record;
  EXPECT_EQ(version_text(), "dialwise 3.10.22.5\n");
  // A copy under another name is still dialwise.
  fake.process.exe = "/opt/meters/meter45";
  EXPECT_EQ(version_text(), "dialwise 3.10.22.5\n");
}

TEST_F(Answers, OnlyTheAnsweringOptionsAnswerAndNothingOpens) {
  fake.devices.add("/dev/ttyS0");
  struct Case {
    const char* arguments;
    std::optional<std::string> answer_start;  // nullopt: the program runs as usual
  };
  const Case cases[] = {
      {"--help", " Usage: dialwise com#"},
      {"COM3 -nolog --help", " Usage: dialwise com#"},
      {"--version", "dialwise 25.10.22.5\n"},
      {"--version --help", "dialwise 25.10.22.5\n"},
      {"--list-ports", "/dev/ttyS0  can be opened\n"},
      {"--find --list-ports -port8080", "/dev/ttyS0  can be opened\n"},
      {"--find -port8080", std::nullopt},
      {"COM3", std::nullopt},
      {"", std::nullopt},
      {"--HELP", std::nullopt},
  };
  for (const Case& c : cases) {
    command_line(c.arguments);
    RecordingOutput output;
    const std::optional<int> exit_code = answer_command_line(output);
    if (c.answer_start) {
      EXPECT_EQ(exit_code, 0) << c.arguments;
      ASSERT_EQ(output.shown.size(), 1u) << c.arguments;
      EXPECT_EQ(output.shown[0].rfind(*c.answer_start, 0), 0u)
          << c.arguments << ": " << output.shown[0];
    } else {
      EXPECT_EQ(exit_code, std::nullopt) << c.arguments;
      EXPECT_TRUE(output.shown.empty()) << c.arguments;
    }
  }
  EXPECT_TRUE(display.screen.calls.empty()) << "the screen was used";
  EXPECT_TRUE(fake.port.opened.empty()) << "a port was opened";
}

TEST_F(Answers, AnAnswerThatCannotBeDeliveredEndsWithExitCode1) {
  command_line("--version");
  RecordingOutput output;
  output.delivers = false;
  EXPECT_EQ(answer_command_line(output), 1);
}

// A program without a terminal (Windows, started from its icon) answers in a box
// titled with its name; a first place that does not take the text passes it on.
TEST_F(Answers, AnAnswerGoesToTheFirstPlaceThatTakesItAndABoxTakesItAll) {
  command_line("--version");
  testing::FakeErrorBox box;
  MessageBoxOutput box_output(box);
  RecordingOutput refusing;
  refusing.delivers = false;
  FirstThatTakesIt output(refusing, box_output);
  EXPECT_EQ(answer_command_line(output), 0);
  ASSERT_EQ(refusing.shown.size(), 1u);
  EXPECT_EQ(box.titles, std::vector<std::string>{"dialwise"});
  EXPECT_EQ(box.messages, std::vector<std::string>{refusing.shown[0]});

  RecordingOutput taking;
  FirstThatTakesIt first_takes(taking, box_output);
  EXPECT_EQ(answer_command_line(first_takes), 0);
  EXPECT_EQ(taking.shown.size(), 1u);
  EXPECT_EQ(box.messages.size(), 1u);  // the box was not asked again
}

}  // namespace
}  // namespace dialwise
