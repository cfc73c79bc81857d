// The real program on the meter simulator: the table window (header, coloured rows,
// a user's resize), the reading log and the CSV file it writes (names, bytes, where
// they go, what a kill leaves behind) and what a full disk looks like to the user.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;

constexpr char kCsvHeader[] = "Rec,Date,Time,Val1,Unit1,Val2,Unit2";
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

const Rgb kBlack{0, 0, 0};
const Rgb kGrey{170, 170, 170};
const Rgb kWhite{255, 255, 255};
const Rgb kYellow{255, 255, 85};

void pause_a_little() { std::this_thread::sleep_for(milliseconds(20)); }

// The local time as the log names stamp it: YYYYMMDD_HHMMSS, which sorts as it counts.
std::string stamp_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
  return text;
}

// "MM-DD-YYYY" and "HH:MM:SS" as a stamp, to compare with stamp_now().
std::string stamp_of(const std::string& date, const std::string& time) {
  return date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) + "_" + time.substr(0, 2) +
         time.substr(3, 2) + time.substr(6, 2);
}

// The lines of a file whose every line ends with CR LF; a trailing piece without its
// line end, or a CR or LF anywhere else, fails the test.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a last line without CR LF: '" << text.substr(start) << "'";
      break;
    }
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a stray CR or LF: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

size_t line_count(const std::string& path) {
  const std::string text = read_file(path);
  size_t count = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Date, time and the two spaces that begin a log line.
const std::regex kLogLineStart(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d  )");
const std::regex kDate(R"(\d\d-\d\d-\d{4})");
const std::regex kTime(R"(\d\d:\d\d:\d\d)");

// Waits until the file with the suffix exists in the directory and holds at least
// that many lines; its path, or "" after the time limit.
std::string wait_for_lines(const std::string& directory, const std::string& suffix, size_t lines,
                           milliseconds limit = milliseconds(10000)) {
  std::string path;
  wait_until(
      [&] {
        path = only_file_with_suffix(directory, suffix);
        return !path.empty() && line_count(path) >= lines;
      },
      pause_a_little, limit);
  return !path.empty() && line_count(path) >= lines ? path : "";
}

// What a picture of the table shows in a range of cells of one text row: some pixel
// of the colour, none of it, or nothing else.
enum class Amount { kSome, kNone, kAll };
struct CellCheck {
  const char* what;
  int row, first_column, last_column;
  Rgb colour;
  Amount amount;
};

// The checks that the picture fails. The grid is drawn scale times its size; a
// stretched picture is filtered, so its colours are only near the palette's.
std::vector<std::string> failed_checks(const Capture& shot, int scale,
                                       const std::vector<CellCheck>& checks) {
  if (shot.width != 456 * scale || shot.height != 176 * scale) return {"the picture's size"};
  const int tolerance = scale == 1 ? 0 : 40;
  // Filtering blends the outermost pixels of a stretched cell with its neighbours.
  const int margin = scale / 2;
  auto near = [&](Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  };
  std::vector<std::string> failed;
  for (const CellCheck& c : checks) {
    int matching = 0, total = 0;
    for (int y = (c.row - 1) * kCellHeight * scale + margin;
         y < c.row * kCellHeight * scale - margin; ++y) {
      for (int x = (c.first_column - 1) * kCellWidth * scale + margin;
           x < c.last_column * kCellWidth * scale - margin; ++x) {
        matching += near(shot.at(x, y), c.colour) ? 1 : 0;
        ++total;
      }
    }
    const bool holds = c.amount == Amount::kSome   ? matching > 0
                       : c.amount == Amount::kNone ? matching == 0
                                                   : matching == total;
    if (!holds) failed.push_back(c.what);
  }
  return failed;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : "; ") + text;
  return out;
}

// Takes pictures until one passes the checks (a window of another test may cover
// ours for a moment); the checks the last picture failed.
std::vector<std::string> wait_for_picture(ProgramRun& run, const std::string& name, int scale,
                                          const std::vector<CellCheck>& checks) {
  std::vector<std::string> failed;
  wait_until(
      [&] {
        failed = failed_checks(run.screenshot(name), scale, checks);
        return failed.empty();
      },
      pause_a_little);
  return failed;
}

ProgramOptions table_options(const MeterSim& sim, std::vector<std::string> more = {}) {
  ProgramOptions options;
  options.args = {sim.device(), "-rows10"};
  options.args.insert(options.args.end(), more.begin(), more.end());
  return options;
}

// --- The table window -------------------------------------------------------------

TEST(TableMode, HeaderThenOneRowPerReadingInItsColours) {
  MeterSim sim({"--stdin", "--rate", "20"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(table_options(sim, {"-nolog"}));
  ASSERT_TRUE(run.started());
  ASSERT_NE(run.wait_for_window(), 0u);
  ASSERT_TRUE(run.wait_for_size(456, 176));  // 57 x 11 cells of 8 x 16

  // The header alone, black on light grey, before any reading.
  const std::vector<CellCheck> empty_table = {
      {"header: blank column 1 all grey", 1, 1, 1, kGrey, Amount::kAll},
      {"header: trailing blanks all grey", 1, 56, 57, kGrey, Amount::kAll},
      {"header: Date in black", 1, 5, 8, kBlack, Amount::kSome},
      {"header: Value1 in black", 1, 26, 31, kBlack, Amount::kSome},
      {"header: nothing white", 1, 1, 57, kWhite, Amount::kNone},
      {"row 2 blank", 2, 1, 57, kBlack, Amount::kAll},
  };
  std::vector<std::string> failed = wait_for_picture(run, "table_mode_empty", 1, empty_table);
  EXPECT_TRUE(failed.empty()) << joined(failed);

  sim.feed("+1.2345E+0 VDC, +50.000E+0 FREQ\n");
  ASSERT_TRUE(run.wait_for_title(" | +1.2345V / +50.000Hz"));
  sim.feed("-12.345E-3 ADC\n");
  ASSERT_TRUE(run.wait_for_title(" | -12.345mA"));
  EXPECT_EQ(run.title().find(" / "), std::string::npos);

  // Row 2: date and time grey, the primary display white from column 25, the
  // secondary yellow from column 42. Row 3 has no secondary display.
  std::vector<CellCheck> two_readings = {
      {"header background", 1, 1, 1, kGrey, Amount::kAll},
      {"header text", 1, 16, 19, kBlack, Amount::kSome},
      {"1st: blank column 1", 2, 1, 1, kBlack, Amount::kAll},
      {"1st: date in grey", 2, 2, 11, kGrey, Amount::kSome},
      {"1st: blanks between date and time", 2, 12, 13, kBlack, Amount::kAll},
      {"1st: time in grey", 2, 14, 21, kGrey, Amount::kSome},
      {"1st: blanks before the value", 2, 22, 24, kBlack, Amount::kAll},
      {"1st: value in white", 2, 25, 31, kWhite, Amount::kSome},
      {"1st: no grey in the value", 2, 25, 31, kGrey, Amount::kNone},
      {"1st: unit and mode in white", 2, 33, 37, kWhite, Amount::kSome},
      {"1st: secondary value in yellow", 2, 42, 48, kYellow, Amount::kSome},
      {"1st: no white in the secondary", 2, 42, 57, kWhite, Amount::kNone},
      {"1st: Hz in yellow", 2, 50, 51, kYellow, Amount::kSome},
      {"2nd: date in grey", 3, 2, 11, kGrey, Amount::kSome},
      {"2nd: value in white", 3, 25, 31, kWhite, Amount::kSome},
      {"2nd: no secondary", 3, 42, 57, kBlack, Amount::kAll},
      {"row 4 blank", 4, 1, 57, kBlack, Amount::kAll},
  };
  failed = wait_for_picture(run, "table_mode", 1, two_readings);
  EXPECT_TRUE(failed.empty()) << joined(failed);

  // The user moves the window to the corner (a picture can only be taken of a window
  // wholly on the screen) and stretches it: the program keeps its grid and goes on.
  const XWindowId window = run.wait_for_window();
  run.x().move(window, 0, 0);
  run.x().resize(window, 912, 352);
  ASSERT_TRUE(run.wait_for_size(912, 352));
  sim.feed("+230.12E+0 VAC, +50.002E+0 FREQ\n");
  ASSERT_TRUE(run.wait_for_title(" | +230.12V / +50.002Hz"));
  sim.feed("+10.000E+3 OHMS\n");
  ASSERT_TRUE(run.wait_for_title(" | +10.000k\xEA"));
  EXPECT_TRUE(run.running());
  const WindowPlace place = run.x().place(window);
  EXPECT_EQ(place.width, 912);
  EXPECT_EQ(place.height, 352);

  // Twice the size, the same 57 x 11 grid: the header on top, the readings from before
  // the resize still in rows 2 and 3, the new ones in rows 4 and 5.
  const std::vector<CellCheck> stretched = {
      {"header background", 1, 1, 1, kGrey, Amount::kAll},
      {"header trailing blanks", 1, 56, 57, kGrey, Amount::kAll},
      {"1st: secondary in yellow", 2, 42, 48, kYellow, Amount::kSome},
      {"2nd: value in white", 3, 25, 31, kWhite, Amount::kSome},
      {"3rd: value in white", 4, 25, 31, kWhite, Amount::kSome},
      {"3rd: secondary in yellow", 4, 42, 48, kYellow, Amount::kSome},
      {"4th: value in white", 5, 25, 31, kWhite, Amount::kSome},
      {"4th: no secondary", 5, 42, 57, kBlack, Amount::kAll},
      {"row 6 blank", 6, 1, 57, kBlack, Amount::kAll},
  };
  failed = wait_for_picture(run, "table_mode_stretched", 2, stretched);
  EXPECT_TRUE(failed.empty()) << joined(failed);

  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

// --- The reading log and the CSV file ----------------------------------------------

TEST(ReadingLogs, BothFilesWithOneStampHeaderFirstThenOneLinePerReading) {
  MeterSim sim({"--stdin", "--rate", "20"}, true);
  ASSERT_FALSE(sim.device().empty());
  const std::string before = stamp_now();
  ProgramRun run(table_options(sim));
  ASSERT_TRUE(run.started());

  // No reading yet: both files exist, the log empty, the CSV file with its header.
  const std::string csv = wait_for_lines(run.work_dir(), ".csv", 1);
  ASSERT_FALSE(csv.empty());
  const std::string after = stamp_now();
  const std::string log = only_file_with_suffix(run.work_dir(), ".log");
  ASSERT_FALSE(log.empty());
  const std::string log_name = std::filesystem::path(log).filename();
  const std::string csv_name = std::filesystem::path(csv).filename();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(log_name, match, std::regex(R"(dialwise_(\d{8}_\d{6})\.log)")))
      << log_name;
  const std::string stamp = match[1];
  EXPECT_EQ(csv_name, "dialwise_" + stamp + ".csv");
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  EXPECT_EQ(read_file(csv), std::string(kCsvHeader) + "\r\n");
  EXPECT_EQ(read_file(log), "");
  EXPECT_TRUE(run.running());

  // Three readings and a line that is not one.
  sim.feed("+1.2345E+0 VDC, +50.000E+0 FREQ\nERROR\n-12.345E-3 ADC\n+10.000E+3 OHMS\n");
  ASSERT_FALSE(wait_for_lines(run.work_dir(), ".csv", 4).empty());
  ASSERT_TRUE(run.wait_for_title(" | +10.000k\xEA"));
  const std::string end = stamp_now();

  // Columns 22 to 56 of each log line, and the CSV record after its time.
  struct Expected {
    std::string log_values;
    std::string csv_values;
  };
  const Expected expected[] = {
      {"+1.2345 V          +50.000 Hz      ", "+1.2345,V,+50.000,Hz"},
      {"-12.345 mA                         ", "-12.345,mA,,"},
      {"+10.000 k\xEA      " + std::string(19, ' '), "+10.000,k\xEA,,"},
  };
  const std::vector<std::string> log_lines = crlf_lines(read_file(log));
  const std::vector<std::string> csv_lines = crlf_lines(read_file(csv));
  ASSERT_EQ(log_lines.size(), 3u);
  ASSERT_EQ(csv_lines.size(), 4u);
  EXPECT_EQ(csv_lines[0], kCsvHeader);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("reading " + std::to_string(i + 1));
    const std::string& line = log_lines[i];
    ASSERT_EQ(expected[i].log_values.size(), 35u);
    ASSERT_EQ(line.size(), 56u);
    EXPECT_TRUE(std::regex_match(line.substr(0, 21), kLogLineStart)) << line;
    EXPECT_EQ(line.substr(21), expected[i].log_values);
    const std::string when = stamp_of(line.substr(0, 10), line.substr(11, 8));
    EXPECT_LE(stamp, when);
    EXPECT_GE(end, when);

    const std::vector<std::string> fields = split(csv_lines[i + 1], ',');
    ASSERT_EQ(fields.size(), 7u) << csv_lines[i + 1];
    EXPECT_EQ(fields[0], " " + std::to_string(i + 1) + " ");
    EXPECT_TRUE(std::regex_match(fields[1], kDate)) << fields[1];
    EXPECT_TRUE(std::regex_match(fields[2], kTime)) << fields[2];
    EXPECT_EQ(csv_lines[i + 1].substr(4 + 10 + 1 + 8 + 1), expected[i].csv_values);
    EXPECT_LE(stamp, stamp_of(fields[1], fields[2]));
    EXPECT_GE(end, stamp_of(fields[1], fields[2]));
  }

  // Esc closes them; nothing else was made in the directory.
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(run.work_dir())) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{csv_name, log_name}));
  EXPECT_EQ(crlf_lines(read_file(log)).size(), 3u);
}

TEST(ReadingLogs, NologCreatesNoFile) {
  MeterSim sim({"--stdin", "--rate", "20"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(table_options(sim, {"-nolog"}));
  ASSERT_NE(run.wait_for_window(), 0u);
  sim.feed("+1.2345E+0 VDC\n-1.2345E+0 VDC\n");
  ASSERT_TRUE(run.wait_for_title(" | -1.2345V"));
  EXPECT_TRUE(std::filesystem::is_empty(run.work_dir()));
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run.work_dir()));
}

// The program copied as meter45 into a directory of its own and started from another
// one: the marker file below the start directory sends the logs beside the program.
TEST(ReadingLogs, TheDevelopmentMarkerPutsTheLogsBesideTheProgram) {
  enum class Marker { kNone, kFile, kDirectory };
  struct Case {
    const char* what;
    Marker marker;
    bool beside_program;
  };
  const Case cases[] = {
      {"marker file: beside the program", Marker::kFile, true},
      {"no marker: in the start directory", Marker::kNone, false},
      {"a directory named like the marker: in the start directory", Marker::kDirectory, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir program_dir;
    TempDir start_dir;
    const std::string copy = program_dir.path() + "/meter45";
    std::filesystem::copy_file(DIALWISE_EXE, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const std::string marker = start_dir.path() + "/internal/c/devcore";
    if (c.marker == Marker::kFile) {
      std::filesystem::create_directories(start_dir.path() + "/internal/c");
      std::ofstream(marker) << "";
    } else if (c.marker == Marker::kDirectory) {
      std::filesystem::create_directories(marker);
    }

    MeterSim sim({"--stdin", "--rate", "20"}, true);
    ASSERT_FALSE(sim.device().empty());
    ProgramOptions options = table_options(sim);
    options.executable = copy;
    options.work_dir = start_dir.path();
    ProgramRun run(options);
    const std::string& logs_dir = c.beside_program ? program_dir.path() : start_dir.path();
    const std::string& other_dir = c.beside_program ? start_dir.path() : program_dir.path();
    const std::string csv = wait_for_lines(logs_dir, ".csv", 1);
    ASSERT_FALSE(csv.empty());
    sim.feed("+1.2345E+0 VDC\n");
    ASSERT_FALSE(wait_for_lines(logs_dir, ".csv", 2).empty());
    const std::string log = only_file_with_suffix(logs_dir, ".log");
    EXPECT_TRUE(std::regex_match(std::filesystem::path(log).filename().string(),
                                 std::regex(R"(meter45_\d{8}_\d{6}\.log)")))
        << log;
    EXPECT_EQ(line_count(log), 1u);
    EXPECT_EQ(only_file_with_suffix(other_dir, ".log"), "");
    EXPECT_EQ(only_file_with_suffix(other_dir, ".csv"), "");
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
  }
}

// Killed without warning while readings stream in, the program leaves both files
// whole up to its last reading.
TEST(ReadingLogs, AKilledProgramLeavesWholeLines) {
  for (size_t records : {5u, 12u, 23u}) {
    SCOPED_TRACE("killed after " + std::to_string(records) + " records");
    MeterSim sim({"--rate", "50", "--seed", std::to_string(records)});
    ASSERT_FALSE(sim.device().empty());
    ProgramRun run(table_options(sim));
    ASSERT_FALSE(wait_for_lines(run.work_dir(), ".csv", records + 1).empty());
    run.signal(SIGKILL);
    ASSERT_EQ(run.wait_exit(), 128 + SIGKILL);

    const std::string log = only_file_with_suffix(run.work_dir(), ".log");
    const std::string csv = only_file_with_suffix(run.work_dir(), ".csv");
    const std::vector<std::string> log_lines = crlf_lines(read_file(log));
    const std::vector<std::string> csv_lines = crlf_lines(read_file(csv));
    ASSERT_GE(csv_lines.size(), records + 1);
    EXPECT_EQ(csv_lines[0], kCsvHeader);
    for (const std::string& line : log_lines) {
      EXPECT_EQ(line.size(), 56u) << line;
      EXPECT_TRUE(std::regex_match(line.substr(0, 21), kLogLineStart)) << line;
    }
    for (size_t i = 1; i < csv_lines.size(); ++i) {
      const std::vector<std::string> fields = split(csv_lines[i], ',');
      EXPECT_EQ(fields.size(), 7u) << csv_lines[i];
      EXPECT_EQ(fields[0], " " + std::to_string(i) + " ");
    }
    // The log line of a reading goes before its record.
    const size_t records_written = csv_lines.size() - 1;
    EXPECT_TRUE(log_lines.size() == records_written || log_lines.size() == records_written + 1)
        << log_lines.size() << " log lines, " << records_written << " records";
  }
}

// --- A full disk ----------------------------------------------------------------------

// A small tmpfs mounted for the life of a test (we run as root in the test image).
class SmallFilesystem {
 public:
  SmallFilesystem(const std::string& path, const std::string& options) : path_(path) {
    std::filesystem::create_directories(path_);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallFilesystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Writes a file until the filesystem takes no more.
  void fill() {
    std::ofstream out(path_ + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) out.flush();
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// The error numbers of the boxes the program showed, from its standard error.
std::vector<int> box_numbers(const std::string& error_output) {
  std::vector<int> numbers;
  const std::regex title(R"(Unhandled Error #(\d+) - dialwise)");
  for (auto it = std::sregex_iterator(error_output.begin(), error_output.end(), title);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi((*it)[1]));
  }
  return numbers;
}

TEST(ReadingLogs, OnAFullDiskEachFailureAsksAndYesGoesOn) {
  struct Case {
    const char* what;
    const char* mount_options;
    bool fill;
    std::vector<int> at_start;     // creating the log, the CSV file, writing the header
    std::vector<int> per_reading;  // the two halves of the log line, the CSV record
  };
  const Case cases[] = {
      // clang-format off
      {"no room for data: every write fails", "size=64k", true, {75}, {75, 75, 75}},
      {"no room for files: creating fails, every write after it too", "size=64k,nr_inodes=1",
       // clang-format on
       false,
       {53, 53, 52},
       {52, 52, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir outer;
    const std::string disk = outer.path() + "/disk";
    SmallFilesystem filesystem(disk, c.mount_options);
    if (!filesystem.mounted()) {
      GTEST_SKIP() << "mounting a tmpfs is not permitted here (" << filesystem.error()
                   << "): run as root to test a full disk";
    }
    if (c.fill) filesystem.fill();

    MeterSim sim({"--stdin", "--rate", "20"}, true);
    ASSERT_FALSE(sim.device().empty());
    ProgramOptions options = table_options(sim);
    options.work_dir = disk;
    ProgramRun run(options);
    ASSERT_TRUE(run.started());

    // Answers every box with Y until the condition holds and no box follows.
    int answered = 0;
    auto answer_boxes_until = [&](const std::function<bool()>& condition) {
      for (;;) {
        const XWindowId box = run.wait_for_other_window("Unhandled Error #", milliseconds(1500));
        if (box == 0) return condition();
        if (answered > 20) return false;
        xdotool_key(box, {"y"});
        ++answered;
        if (!wait_until([&] { return !run.x().exists(box); }, pause_a_little)) return false;
      }
    };
    auto answer_boxes_until_title = [&](const std::string& title) {
      return answer_boxes_until([&] { return run.title().find(title) != std::string::npos; });
    };
    // The table screen comes once the logs have been dealt with.
    ASSERT_TRUE(answer_boxes_until([&] {
      const XWindowId window = run.wait_for_window(milliseconds(0));
      const WindowPlace place = run.x().place(window);
      return window != 0 && place.width == 456 && place.height == 176;
    }));
    sim.feed("+1.2345E+0 VDC\n");
    ASSERT_TRUE(answer_boxes_until_title(" | +1.2345V"));
    sim.feed("-2.5000E+0 VDC, +50.000E+0 FREQ\n");
    ASSERT_TRUE(answer_boxes_until_title(" | -2.5000V / +50.000Hz"));

    std::vector<int> expected = c.at_start;
    for (int reading = 0; reading < 2; ++reading) {
      expected.insert(expected.end(), c.per_reading.begin(), c.per_reading.end());
    }
    EXPECT_EQ(box_numbers(run.error_output()), expected);
    EXPECT_EQ(answered, static_cast<int>(expected.size()));

    // Still alive and listening to its keys.
    EXPECT_TRUE(run.running());
    run.screenshot("table_mode_full_disk");
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace dialwise::testing
