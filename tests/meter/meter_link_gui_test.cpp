// The real program on a real pseudo-terminal: the red screen when no meter answers,
// the identification and the readings in the window title, lines that are not
// readings, an adapter that hangs up, a port another monitor holds, and COMn names
// taken from the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const Rgb kRed{170, 0, 0};
const Rgb kYellow{255, 255, 85};
// The simulator's default identification, as the program keeps it: from the space
// after "FLUKE,".
const std::string kIdent = " 45, 0, 1.6 D1.6";

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kColumns = 57;
constexpr int kRows = 12;

ProgramOptions program(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  ProgramOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  return options;
}

std::string fixed_title(const std::string& port) { return "dialwise (" + port + ")" + kIdent; }

// Whether any pixel of the text cell (1-based row and column) is yellow.
bool yellow_cell(const Capture& shot, int row, int column) {
  for (int y = (row - 1) * kCellHeight; y < row * kCellHeight; ++y) {
    for (int x = (column - 1) * kCellWidth; x < column * kCellWidth; ++x) {
      if (x < shot.width && y < shot.height && shot.at(x, y) == kYellow) return true;
    }
  }
  return false;
}

// Which cells of a row show something: '#' for a cell with yellow, ' ' for one
// without. A line of text printed from a column reads as its characters turned
// into '#' for every non-space.
std::string yellow_pattern(const Capture& shot, int row) {
  std::string cells;
  for (int column = 1; column <= kColumns; ++column) {
    cells.push_back(yellow_cell(shot, row, column) ? '#' : ' ');
  }
  return cells;
}

std::string expected_pattern(int column, const std::string& text) {
  std::string cells(kColumns, ' ');
  for (size_t i = 0; i < text.size() && column - 1 + i < cells.size(); ++i) {
    if (text[i] != ' ') cells[column - 1 + i] = '#';
  }
  return cells;
}

bool red_background(const Capture& shot) {
  return shot.width == kColumns * kCellWidth && shot.at(2, 2) == kRed &&
         shot.at(shot.width - 3, shot.height - 3) == kRed;
}

// The failure screen: red all over, the two yellow lines in rows 5 and 7 at
// columns 15 and 12, nothing else; the title still says "connecting...".
void expect_meter_not_found(ProgramRun& run, const std::string& port, const std::string& shot) {
  std::vector<std::string> expected(kRows + 1, std::string(kColumns, ' '));
  expected[5] = expected_pattern(15, "Fluke Not Found on " + port + " !");
  expected[7] = expected_pattern(12, "Please check port and try again");
  auto shows_it = [&](const Capture& picture) {
    if (!red_background(picture) || picture.height != kRows * kCellHeight) return false;
    for (int row = 1; row <= kRows; ++row) {
      if (yellow_pattern(picture, row) != expected[row]) return false;
    }
    return true;
  };
  Capture picture;
  const bool shown = wait_until(
      [&] { return shows_it(picture = run.x().capture_on_top(run.wait_for_window())); }, [] {});
  picture.write_png(screenshot_path(shot));
  EXPECT_TRUE(shown) << "no red screen with the two lines";
  if (!shown && picture.height == kRows * kCellHeight) {
    for (int row = 1; row <= kRows; ++row) {
      EXPECT_EQ(yellow_pattern(picture, row), expected[row]) << "row " << row;
    }
  }
  EXPECT_EQ(run.title(), "dialwise (" + port + " connecting...)");
}

void expect_key_ends_without_files(ProgramRun& run) {
  EXPECT_TRUE(run.running());  // it waits for the key
  run.key("space");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run.work_dir())) << "a log was made";
}

TEST(MeterLink, APortWithoutADeviceGivesTheRedScreenAndAKeyEndsIt) {
  ProgramRun run(program({"COM9"}, {{"COM9", "/dev/nonexistent-dialwise-com9"}}));
  ASSERT_NE(run.wait_for_window(), 0u);
  expect_meter_not_found(run, "COM9", "meter_link_no_device");
  expect_key_ends_without_files(run);
}

TEST(MeterLink, ADeviceThatNeverAnswersGetsTenQuestionsThenTheRedScreen) {
  MeterSim sim({"--no-answer"});
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program({sim.device()}));
  ASSERT_NE(run.wait_for_window(), 0u);
  // While it asks, row 5 reads "Connecting on port <device> " and one dot per
  // question follows. Watch the dots until the screen turns red.
  const int first_dot = 15 + static_cast<int>(("Connecting on port " + sim.device() + " ").size());
  int most_dots = 0;
  wait_until(
      [&] {
        const Capture picture = run.x().capture_on_top(run.wait_for_window(milliseconds(0)));
        if (picture.width == 0 || red_background(picture)) return picture.width != 0;
        int dots = 0;
        for (int column = first_dot; column <= kColumns; ++column) {
          if (yellow_cell(picture, 5, column)) ++dots;
        }
        most_dots = std::max(most_dots, dots);
        return false;
      },
      [] {}, seconds(10));
  EXPECT_EQ(most_dots, 10);
  expect_meter_not_found(run, sim.device(), "meter_link_no_answer");
  expect_key_ends_without_files(run);
}

TEST(MeterLink, WhatTheMeterAnswersDecidesTheIdentification) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::optional<std::string> ident;  // nullopt: no meter found
  };
  const Case cases[] = {
      {"a control byte ends it", {"--ident", "FLUKE, 45, 0\t1.6"}, " 45, 0"},
      {"the maker alone", {"--ident", "FLUKE, "}, " "},
      {"bytes above 127 stay", {"--ident", "FLUKE, 45 \xE6\xEA"}, " 45 \xE6\xEA"},
      {"a stale answer waits in the port", {"--noise-before-idn"}, kIdent},
      {"the answer comes after 150 ms", {"--delay", "150"}, kIdent},
      {"the maker not in capitals", {"--ident", "Fluke, 45"}, std::nullopt},
      {"no space after the comma", {"--ident", "FLUKE,45"}, std::nullopt},
      {"the answer comes after 3 s", {"--delay", "3000"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeterSim sim(c.options);
    ASSERT_FALSE(sim.device().empty());
    ProgramRun run(program({sim.device()}));
    if (c.ident) {
      // The fixed part of the title; the simulator's readings follow it at once.
      const std::string title = "dialwise (" + sim.device() + ")" + *c.ident + " | ";
      EXPECT_TRUE(wait_until([&] { return run.title().rfind(title, 0) == 0; }, [] {}, seconds(10)))
          << run.title();
      run.key("Escape");
      EXPECT_EQ(run.wait_exit(), 0);
    } else {
      ASSERT_NE(run.wait_for_window(), 0u);
      expect_meter_not_found(run, sim.device(), "meter_link_not_a_fluke");
      expect_key_ends_without_files(run);
    }
  }
}

// Waits until the main window's title is exactly the text.
bool wait_for_exact_title(ProgramRun& run, const std::string& title) {
  return wait_until([&] { return run.title() == title; }, [] {}, seconds(10));
}

std::vector<std::string> csv_records(const std::string& directory) {
  const std::string text = read_file(only_file_with_suffix(directory, ".csv"));
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (!lines.empty()) lines.erase(lines.begin());  // the header
  return lines;
}

TEST(MeterLink, TheTitleShowsTheIdentificationThenEachReading) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program({sim.device()}));
  const std::string fixed = fixed_title(sim.device());
  // Before the first reading the title is the fixed part and the separator.
  ASSERT_TRUE(wait_for_exact_title(run, fixed + " | ")) << run.title();

  struct Case {
    std::string line;
    std::string wm_name;      // bytes, code page 437
    std::string net_wm_name;  // UTF-8
  };
  const Case cases[] = {
      // clang-format off
      {"+1.2345E+0 VDC", "+1.2345V", "+1.2345V"},
      {"+10.000E+3 OHMS", "+10.000k\xEA", "+10.000k\xCE\xA9"},
      {"-12.345E-6 ADC", "-12.345\xE6" "A", "-12.345\xC2\xB5" "A"},
      {"+230.12E+0 VAC, +50.002E+0 FREQ", "+230.12V / +50.002Hz", "+230.12V / +50.002Hz"},
      // clang-format on
  };
  for (const Case& c : cases) {
    sim.feed(c.line + "\n");
    EXPECT_TRUE(wait_for_exact_title(run, fixed + " | " + c.wm_name))
        << c.line << ": " << run.title();
    // The UTF-8 title is the second property the program sets.
    std::optional<std::string> utf8;
    EXPECT_TRUE(wait_until(
        [&] {
          return (utf8 = run.x().net_wm_name(run.wait_for_window())) ==
                 fixed + " | " + c.net_wm_name;
        },
        [] {}))
        << utf8.value_or("(none)");
  }
  // The records follow the title.
  EXPECT_TRUE(
      wait_until([&] { return csv_records(run.work_dir()).size() == std::size(cases); }, [] {}));
  run.screenshot("meter_link_readings");
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(MeterLink, LinesThatAreNotReadingsChangeNothing) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program({sim.device()}));
  const std::string reading = fixed_title(sim.device()) + " | +1.2345V";
  sim.feed("+1.2345E+0 VDC\n");
  ASSERT_TRUE(wait_for_exact_title(run, reading)) << run.title();
  // Prompts, error texts, a second identification and stray bytes, then a reading
  // to show that all of them have been taken.
  sim.feed("?>\n=>\nERROR\nFLUKE, X\n*IDN?\n\x01\x7f junk\nE+3 OHMS\n");
  EXPECT_FALSE(wait_until([&] { return run.title() != reading; }, [] {}, milliseconds(700)))
      << run.title();
  sim.feed("-0.0012E+0 VDC\n");
  EXPECT_TRUE(wait_for_exact_title(run, fixed_title(sim.device()) + " | -0.0012V")) << run.title();
  std::vector<std::string> records;
  wait_until([&] { return (records = csv_records(run.work_dir())).size() >= 2; }, [] {});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].find(",+1.2345,V,,"), std::string::npos) << records[0];
  EXPECT_NE(records[1].find(",-0.0012,V,,"), std::string::npos) << records[1];
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(MeterLink, TheSimulatorsJunkNeverReachesTheTitleOrTheLog) {
  MeterSim sim({"--garbage", "--rate", "20", "--seed", "7"});
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program({sim.device()}));
  const std::string fixed = fixed_title(sim.device());
  ASSERT_TRUE(wait_until([&] { return run.title().rfind(fixed + " | ", 0) == 0; }, [] {}))
      << run.title();
  // One or two readings: a signed value and its unit, nothing else.
  const std::regex reading(R"([+-][0-9.]+[^ ]* ?(/ [+-][0-9.]+[^ ]*)?)");
  std::vector<std::string> seen;
  wait_until(
      [&] {
        const std::string title = run.title();
        if (seen.empty() || seen.back() != title) seen.push_back(title);
        return seen.size() > 12;
      },
      [] {}, seconds(8));
  ASSERT_GT(seen.size(), 5u);
  for (const std::string& title : seen) {
    ASSERT_EQ(title.rfind(fixed + " | ", 0), 0u) << title;
    const std::string shown = title.substr(fixed.size() + 3);
    if (shown.empty()) continue;
    EXPECT_TRUE(std::regex_match(shown, reading)) << title;
  }
  const std::vector<std::string> records = csv_records(run.work_dir());
  EXPECT_FALSE(records.empty());
  const std::regex record(
      R"( [0-9]+ ,\d\d-\d\d-\d{4},\d\d:\d\d:\d\d,[+-][0-9.]+,[^,]*,([+-][0-9.]+)?,[^,]*)");
  for (const std::string& line : records) EXPECT_TRUE(std::regex_match(line, record)) << line;
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(MeterLink, AnAdapterThatHangsUpLeavesTheLastReadingAndTheProgramRunning) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool kill;
  };
  const Case cases[] = {
      {"killed", {"--stdin", "--rate", "50"}, true},
      {"hung up", {"--stdin", "--rate", "50", "--hangup-after", "3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeterSim sim(c.options, true);
    ASSERT_FALSE(sim.device().empty());
    ProgramRun run(program({sim.device()}));
    const std::string reading = fixed_title(sim.device()) + " | +4.5678mV";
    sim.feed("+4.5678E-3 VDC\n");
    ASSERT_TRUE(wait_for_exact_title(run, reading)) << run.title();
    if (c.kill) {
      sim.kill_now();
    } else {
      ASSERT_TRUE(sim.wait_for_exit(5000));
    }
    // The hang-up marks the reading as old at once; twenty passes and more without a
    // meter: still there, still the last reading.
    const std::string stale = reading + " (no data)";
    ASSERT_TRUE(wait_until([&] { return run.title() == stale; }, [] {}, milliseconds(2000)))
        << run.title();
    EXPECT_FALSE(wait_until([&] { return !run.running() || run.title() != stale; }, [] {},
                            milliseconds(1500)))
        << run.title();
    EXPECT_EQ(csv_records(run.work_dir()).size(), 1u);  // written before the hang-up
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
  }
}

TEST(MeterLink, ASecondMonitorOnTheSamePortFailsWhileTheFirstGoesOn) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramRun first(program({sim.device()}));
  const std::string fixed = fixed_title(sim.device());
  ASSERT_TRUE(wait_for_exact_title(first, fixed + " | "));

  ProgramRun second(program({sim.device()}));
  ASSERT_NE(second.wait_for_window(), 0u);
  expect_meter_not_found(second, sim.device(), "meter_link_busy_port");

  // The first one still owns the port and still reads.
  sim.feed("+1.0000E+0 VDC\n");
  EXPECT_TRUE(wait_for_exact_title(first, fixed + " | +1.0000V")) << first.title();
  expect_key_ends_without_files(second);
  sim.feed("+2.0000E+0 VDC\n");
  EXPECT_TRUE(wait_for_exact_title(first, fixed + " | +2.0000V")) << first.title();
  first.key("Escape");
  EXPECT_EQ(first.wait_exit(), 0);
}

TEST(MeterLink, ACOMNameTakesItsDeviceFromTheEnvironment) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  // The port name is read in capitals; the title shows it so.
  for (const char* typed : {"COM7", "com7"}) {
    SCOPED_TRACE(typed);
    ProgramRun run(program({typed}, {{"COM7", sim.device()}}));
    ASSERT_TRUE(wait_for_exact_title(run, fixed_title("COM7") + " | ")) << run.title();
    sim.feed("-1.5000E+0 VAC\n");
    EXPECT_TRUE(wait_for_exact_title(run, fixed_title("COM7") + " | -1.5000V")) << run.title();
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace dialwise::testing
