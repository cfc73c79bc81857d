// The spine on fakes: the start screen, the usage and failure screens, the screen of
// each mode, the working directory, the error box at start and the loop's pacing.
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/command_line.h"
#include "base/app_state.h"
#include "identity/identity.h"
#include "logs/reading_logs.h"
#include "meter/serial_line.h"
#include "readings/reading_run.h"
#include "screen/presentation/table_mode.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

constexpr char kIdentification[] = "FLUKE, 45, 1234567, 1.0 D1.0\r\n";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRLF = "\r\n";
    fake.process.exe = "/opt/meters/dialwise";
    fake.process.start_dir = "/home/bench";
  }
  void TearDown() override { close_everything(); }

  void command_line(const std::string& arguments) {
    fake.process.command = "/opt/meters/dialwise " + arguments;
  }
  bool called(const std::string& call) const {
    const auto& calls = screen.screen.calls;
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // The calls from the first one equal to `from`, `count` of them.
  std::vector<std::string> calls_from(const std::string& from, size_t count) const {
    const auto& calls = screen.screen.calls;
    auto it = std::find(calls.begin(), calls.end(), from);
    std::vector<std::string> out;
    for (; it != calls.end() && out.size() < count; ++it) out.push_back(*it);
    return out;
  }

  testing::FakeServices fake;
  testing::ScopedFakeScreen screen;
  testing::ScopedFakeErrorBox box;
};

TEST_F(ProgramTest, StartScreenThenUsageWithoutAPort) {
  command_line("-nolog");
  screen.screen.keys = {"x"};
  EXPECT_EQ(INIT(), 0);
  const std::vector<std::string> start = {
      "text_grid 57 20",  "sleep 0.100000", "centre",           "text_grid 57 12",
      "sleep 0.100000",   "centre",         "color 14 0",       "clear",
      "title 'dialwise'", "color 15 0",     "locate 4 1 hidden"};
  EXPECT_EQ(calls_from("text_grid 57 20", start.size()), start);
  EXPECT_EQ(screen.screen.key_waits, 1);
  EXPECT_EQ(screen.screen.grid.row_text(4).substr(0, 49),
            " Usage: dialwise com# [-port##] [-nolog] [-rows#]");
  EXPECT_TRUE(fake.port.opened.empty());
  EXPECT_TRUE(fake.files.created.empty());
}

TEST_F(ProgramTest, MeterNotFoundShowsTheRedScreenAndOpensNoFile) {
  command_line("com9");
  fake.port.open_error = 53;
  EXPECT_EQ(INIT(), 0);
  const std::vector<std::string> red = {"color 14 4",
                                        "clear",
                                        "locate 5 15 hidden",
                                        "print 'Fluke Not Found on COM9 !' eol",
                                        "locate 7 12 hidden",
                                        "print 'Please check port and try again' eol",
                                        "beep",
                                        "wait_key"};
  EXPECT_EQ(calls_from("color 14 4", red.size()), red);
  EXPECT_EQ(screen.screen.last_title, "dialwise (COM9 connecting...)");
  EXPECT_EQ(screen.screen.grid.cell(1, 1), (TextCell{' ', 14, 4}));  // the whole window is red
  EXPECT_EQ(screen.screen.grid.row_text(5).substr(14, 25), "Fluke Not Found on COM9 !");
  EXPECT_TRUE(fake.files.created.empty());
}

TEST_F(ProgramTest, ConnectedInGraphicModeOpensTheLogsAndAScreenOfThreeQuarters) {
  command_line("COM3 -port8080");
  fake.port.replies["*IDN?"] = kIdentification;
  screen.screen.desktop_w = 1366;  // 0.75 x 1366 = 1024.5: halves go to the even 1024
  screen.screen.desktop_h = 768;
  fake.clock.now = {2025, 10, 22, 11, 3, 40};
  EXPECT_EQ(INIT(), -1);
  EXPECT_EQ(APP.TITLE, "dialwise (COM3) 45, 1234567, 1.0 D1.0");
  EXPECT_EQ(APP.WEBPORT, 8080);
  ASSERT_EQ(fake.files.created.size(), 2u);
  EXPECT_EQ(fake.files.created[0], "dialwise_20251022_110340.log");
  EXPECT_EQ(fake.files.created[1], "dialwise_20251022_110340.csv");
  EXPECT_EQ(fake.files.contents["dialwise_20251022_110340.csv"],
            "Rec,Date,Time,Val1,Unit1,Val2,Unit2\r\n");
  const std::vector<std::string> graphic = {"new_surface 1024 576", "sleep 0.100000", "centre",
                                            "sleep 0.100000"};
  EXPECT_EQ(calls_from("new_surface 1024 576", graphic.size()), graphic);
  // RESIZE drew the empty reading under the full title.
  EXPECT_EQ(screen.screen.last_title, "dialwise (COM3) 45, 1234567, 1.0 D1.0 | ");
  EXPECT_TRUE(called("present"));
}

TEST_F(ProgramTest, TableModeShowsTheHeaderRowBlackOnLightGrey) {
  command_line("COM3 -rows10 -nolog");
  fake.port.replies["*IDN?"] = kIdentification;
  EXPECT_EQ(INIT(), -1);
  EXPECT_TRUE(called("text_grid 57 11"));
  EXPECT_EQ(screen.screen.grid.row_text(1), kTableHeader);
  EXPECT_EQ(screen.screen.grid.cell(1, 5), (TextCell{'D', 0, 7}));
  EXPECT_EQ(screen.screen.grid.cell(2, 1), (TextCell{' ', 7, 0}));
  EXPECT_TRUE(fake.files.created.empty());
  EXPECT_FALSE(called("present"));
}

// One pass takes every line that has come and every key up to Esc: nothing waits
// for a later pass, and the pass ends the loop without a wait.
TEST_F(ProgramTest, LoopTakesEveryWaitingLineAndKeyInOnePass) {
  command_line("COM3 -rows5 -nolog");
  fake.port.replies["*IDN?"] = kIdentification;
  ASSERT_EQ(INIT(), -1);
  fake.port.arrive("+1.0000E+0 VDC\r\n?>\r\n+2.0000E+0 VDC, +50.000E+0 HZ\r\n+3.0000E+0 VDC\r\n");
  screen.screen.keys = {"a", "b", "\x1b", "c"};
  const int64_t started = fake.clock.ms;
  MAIN();
  EXPECT_EQ(screen.screen.keys, std::deque<std::string>{"c"});
  EXPECT_EQ(fake.clock.ms - started, 0);
  EXPECT_TRUE(screen.screen.waits.empty());
  // Three readings, the prompt between them dropped, each on its row.
  EXPECT_EQ(screen.screen.grid.row_text(2).substr(24, 7), "+1.0000");
  EXPECT_EQ(screen.screen.grid.row_text(3).substr(24, 7), "+2.0000");
  EXPECT_EQ(screen.screen.grid.row_text(3).substr(41, 10), "+50.000 Hz");
  EXPECT_EQ(screen.screen.grid.row_text(4).substr(24, 7), "+3.0000");
  EXPECT_EQ(APP.VAL1, "+3.0000");
  EXPECT_TRUE(APP.UNIT2.empty());
  EXPECT_EQ(screen.screen.last_title, "dialwise (COM3) 45, 1234567, 1.0 D1.0 | +3.0000V");
}

// Lines that arrive while the loop sleeps are each taken with the moment of the read
// that completed them, and the loop sleeps on the port until then; a line in pieces
// is one reading, stamped with its last piece.
TEST_F(ProgramTest, ReadingsCarryTheirArrivalAndTheLoopSleepsOnThePort) {
  command_line("COM3 -rows10");
  fake.port.replies["*IDN?"] = kIdentification;
  fake.port.wait_on = platform::Waitable{7, true, false};
  ASSERT_EQ(INIT(), -1);
  const int64_t start = fake.clock.ms;
  // Each scripted wait of the fake screen lasts a second: the bytes arrive meanwhile.
  fake.port.arrive_after(300, "+1.0000E+0 VDC\r\n+2.0");
  fake.port.arrive_after(1300, "000E+0 VDC\r\n");
  screen.screen.keys = {"", "", "\x1b"};
  MAIN();
  ASSERT_GE(screen.screen.waits.size(), 2u);
  for (const platform::WaitSet& set : screen.screen.waits) {
    EXPECT_EQ(set.waitables, std::vector<platform::Waitable>{*fake.port.wait_on});
    EXPECT_EQ(set.due_ms, platform::kNeverDue);  // table mode: nothing else is due
  }
  EXPECT_EQ(reading_run().readings(), 2u);
  EXPECT_EQ(reading_run().last().arrived_ms, start + 2000);  // the read after its last piece
  EXPECT_EQ(reading_run().last().line, "+2.0000E+0 VDC");
  // The clock started at 15:45:02; the reads came one and two seconds later.
  EXPECT_EQ(fake.files.contents["dialwise_20251213_154502.csv"],
            "Rec,Date,Time,Val1,Unit1,Val2,Unit2\r\n"
            " 1 ,12-13-2025,15:45:03,+1.0000,V,,\r\n"
            " 2 ,12-13-2025,15:45:04,+2.0000,V,,\r\n");
}

TEST_F(ProgramTest, ResizeRebuildsInGraphicModeOnly) {
  command_line("COM3 -nolog");
  fake.port.replies["*IDN?"] = kIdentification;
  ASSERT_EQ(INIT(), -1);
  screen.screen.client_w = 1000;
  screen.screen.client_h = 400;
  screen.screen.resize_reports = {true};
  screen.screen.keys = {"\x1b"};
  MAIN();
  EXPECT_TRUE(called("new_surface 1000 400"));

  screen.screen.calls.clear();
  APP.ROWS = 5;
  screen.screen.resize_reports = {true};
  screen.screen.keys = {"\x1b"};
  MAIN();
  EXPECT_FALSE(called("new_surface 1000 400"));
}

TEST_F(ProgramTest, MissingVersionFacilityShowsTheErrorBoxAndEnds) {
  fake.process.version_facility = false;
  run_program();
  ASSERT_EQ(box.box.messages.size(), 1u);
  EXPECT_EQ(box.box.messages[0], "Cannot find dynamic library file");
  EXPECT_FALSE(called("text_grid 57 20"));
}

TEST_F(ProgramTest, WorkingDirectoryFollowsTheDevelopmentMarker) {
  command_line("");
  screen.screen.keys = {"x"};
  run_program();
  EXPECT_EQ(DEVELOPMENT, 0);
  EXPECT_EQ(fake.process.changed_to, "/home/bench");
  EXPECT_EQ(CRLF, "\r\n");
  EXPECT_TRUE(called("icon"));

  reset_program_state();
  fake.process.files.insert("/home/bench/internal/c/devcore");
  screen.screen.keys = {"x"};
  run_program();
  EXPECT_EQ(DEVELOPMENT, -1);
  EXPECT_EQ(fake.process.changed_to, "/opt/meters/");
}

TEST_F(ProgramTest, AStartDirectoryThatIsGoneIsError76AndNoEndsTheProgram) {
  fake.process.change_error = 76;
  box.box.answers = {false};
  EXPECT_THROW(run_program(), ProgramEnd);
  ASSERT_EQ(box.box.titles.size(), 1u);
  EXPECT_EQ(box.box.titles[0], "Unhandled Error #76 - dialwise");
}

}  // namespace
}  // namespace dialwise
