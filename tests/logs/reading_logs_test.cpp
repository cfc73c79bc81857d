// The reading log and the CSV file: names (numbered when taken, never emptied), exact
// bytes, one write per piece, what the error report sees when a file can't be created
// or written, and a line that filled the disk halfway never written twice.
#include "logs/reading_logs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"  // a full disk, made with a file-size limit
#endif
#include "tests/support/reading.h"
#include "tests/support/system_services.h"
#include "tests/support/test_files.h"

namespace dialwise {
namespace {

constexpr char kLog[] = "meter45_20251213_154502.log";
constexpr char kCsv[] = "meter45_20251213_154502.csv";
constexpr char kHeader[] = "Rec,Date,Time,Val1,Unit1,Val2,Unit2\r\n";

std::string spaces(size_t n) { return std::string(n, ' '); }

class ReadingLogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.process.exe = "/opt/meters/meter45.exe";
    APP.LOGGING = -1;
    APP.TITLE = "meter45 (COM3)";
  }
  void TearDown() override { close_reading_logs(); }

  std::string log() { return fake.files.contents[kLog]; }
  std::string csv() { return fake.files.contents[kCsv]; }
  std::vector<std::string> error_titles() { return box.box.titles; }
  // The reading the next records are written for, arrived at the clock's now.
  void set_reading(const std::string& v1, const std::string& u1, const std::string& m1,
                   const std::string& v2, const std::string& u2, const std::string& m2) {
    reading_ = testing::reading_of(v1, u1, m1, v2, u2, m2);
  }

  Reading reading_;

  testing::FakeServices fake;
  testing::ScopedFakeErrorBox box;
};

TEST_F(ReadingLogsTest, OpeningCreatesBothFilesWithOneStampAndTheCsvHeader) {
  open_reading_logs();
  EXPECT_EQ(fake.files.created, (std::vector<std::string>{kLog, kCsv}));
  EXPECT_EQ(log(), "");
  EXPECT_EQ(csv(), kHeader);
  EXPECT_TRUE(error_titles().empty());
}

TEST_F(ReadingLogsTest, WorkedExampleLineAndRecordEachInOneWrite) {
  open_reading_logs();
  set_reading("+1.2345", "mV", "DC", "+0.0000", "Hz", "");
  write_log_records(reading_);
  EXPECT_EQ(log(),
            "12-13-2025 15:45:02  +1.2345 mV" + spaces(6 + 3) + "+0.0000 Hz" + spaces(6) + "\r\n");
  EXPECT_EQ(csv(), std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.2345,mV,+0.0000,Hz\r\n");
  EXPECT_EQ(csv_records_written(), 1);
  const auto& w = fake.files.writes;
  ASSERT_EQ(w.size(), 3u);  // the header, the whole log line, one record
  EXPECT_EQ(w[1], std::make_pair(std::string(kLog), log()));
  EXPECT_EQ(w[2].first, kCsv);
}

// A reading that waited (behind others, or behind an error box) is logged with the
// moment it arrived, whatever the clock says when it is written; the line and the
// record share that one moment.
TEST_F(ReadingLogsTest, RecordsCarryTheReadingsArrivalNotTheTimeOfWriting) {
  open_reading_logs();
  set_reading("+1.2345", "mV", "DC", "", "", "");  // arrived at 15:45:02
  fake.clock.ms += 7 * 60 * 1000 + 58 * 1000;      // written at 15:53:00
  fake.clock.now = {2025, 12, 13, 15, 53, 0};
  write_log_records(reading_);
  reading_.arrived_wall.unix_ms += 24 * 3600 * 1000 - 2000;  // the next day, 15:45:00
  write_log_records(reading_);
  EXPECT_EQ(log(), "12-13-2025 15:45:02  +1.2345 mV" + spaces(6 + 3 + 16) + "\r\n" +
                       "12-14-2025 15:45:00  +1.2345 mV" + spaces(6 + 3 + 16) + "\r\n");
  EXPECT_EQ(csv(), std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.2345,mV,,\r\n" +
                       " 2 ,12-14-2025,15:45:00,+1.2345,mV,,\r\n");
}

TEST_F(ReadingLogsTest, ReadingShapes) {
  struct Case {
    const char* name;
    const char* v1;
    const char* u1;
    const char* v2;
    const char* u2;
    std::string log_values;  // columns 22 to 56 and the line end
    std::string csv_values;  // the record after the time
  };
  const Case cases[] = {
      {"8-character value: cut in the log, whole in the CSV", "+1.23456", "V", "", "",
       "+1.2345 V" + spaces(7 + 3 + 7 + 1 + 8) + "\r\n", ",+1.23456,V,,\r\n"},
      {"unit over 8 characters: cut in the log only", "+1.0000", "ABCDEFGHIJ", "+2.0000", "Hz",
       "+1.0000 ABCDEFGH" + spaces(3) + "+2.0000 Hz" + spaces(6) + "\r\n",
       ",+1.0000,ABCDEFGHIJ,+2.0000,Hz\r\n"},
      {"no secondary display: 16 spaces, two empty fields", "-12.345", "mA", "", "",
       "-12.345 mA" + spaces(6 + 3) + spaces(16) + "\r\n", ",-12.345,mA,,\r\n"},
      {"micro and ohm bytes unchanged", "+100.00",
       "\xE6"
       "A",
       "+10.000", "k\xEA",
       "+100.00 \xE6"
       "A" +
           spaces(6 + 3) + "+10.000 k\xEA" + spaces(6) + "\r\n",
       ",+100.00,\xE6"
       "A,+10.000,k\xEA\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.contents.clear();
    reset_program_state();
    open_reading_logs();
    set_reading(c.v1, c.u1, "", c.v2, c.u2, "");
    write_log_records(reading_);
    ASSERT_EQ(c.log_values.size(), 37u);
    EXPECT_EQ(log(), "12-13-2025 15:45:02  " + c.log_values);
    EXPECT_EQ(csv(), std::string(kHeader) + " 1 ,12-13-2025,15:45:02" + c.csv_values);
  }
}

// A meter line with a third field puts a comma into the secondary unit; the record
// keeps its seven fields.
TEST_F(ReadingLogsTest, ACommaFromTheMeterStaysInsideItsField) {
  open_reading_logs();
  // As the reply split leaves "+1.0E+0 VDC, +2.0E+0 ADC, +3.0E+0 OHMS".
  set_reading("+1.0", "V", "DC", "+2.0", "ADC, +3.0E+0 OHMS", "");
  write_log_records(reading_);
  EXPECT_EQ(csv(),
            std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.0,V,+2.0,\"ADC, +3.0E+0 OHMS\"\r\n");
  EXPECT_EQ(log(), "12-13-2025 15:45:02  +1.0    V" + spaces(7 + 3) + "+2.0    ADC, +3.\r\n");
}

TEST_F(ReadingLogsTest, RecordsAreNumberedFromOne) {
  open_reading_logs();
  set_reading("+1", "V", "", "", "", "");
  for (int i = 0; i < 3; ++i) write_log_records(reading_);
  EXPECT_EQ(csv_records_written(), 3);
  EXPECT_NE(csv().find("\r\n 3 ,12-13-2025"), std::string::npos);
}

TEST_F(ReadingLogsTest, ALogThatCouldNotBeCreatedAnswersEveryWriteWith52) {
  fake.files.create_errors[kLog] = 76;
  open_reading_logs();
  set_reading("+1.2345", "mV", "DC", "", "", "");
  write_log_records(reading_);
  EXPECT_EQ(error_titles(), (std::vector<std::string>{"Unhandled Error #76 - meter45",
                                                      "Unhandled Error #52 - meter45",
                                                      "Unhandled Error #52 - meter45"}));
  EXPECT_NE(box.box.messages[0].find(kLog), std::string::npos);
  EXPECT_NE(box.box.messages[0].find("Path not found"), std::string::npos);
  EXPECT_NE(box.box.messages[1].find("Bad file name or number"), std::string::npos);
  EXPECT_EQ(csv(), std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.2345,mV,,\r\n");
}

TEST_F(ReadingLogsTest, ACsvFileThatCouldNotBeCreatedAnswersItsHeaderAndRecordsWith52) {
  fake.files.create_errors[kCsv] = 70;
  open_reading_logs();
  set_reading("+1.2345", "mV", "DC", "", "", "");
  write_log_records(reading_);
  write_log_records(reading_);
  EXPECT_EQ(error_titles(), (std::vector<std::string>{
                                "Unhandled Error #70 - meter45", "Unhandled Error #52 - meter45",
                                "Unhandled Error #52 - meter45", "Unhandled Error #52 - meter45"}));
  EXPECT_NE(box.box.messages[0].find(kCsv), std::string::npos);
  EXPECT_EQ(csv_records_written(), 2);
  EXPECT_EQ(log().size(), 2 * 58u);
}

TEST_F(ReadingLogsTest, AFailedWriteSkipsItsPieceAndTheCounterStillAdvances) {
  open_reading_logs();
  set_reading("+1.2345", "mV", "DC", "", "", "");
  // The first log line fails as a whole, then its second half goes alone; the second
  // reading's record fails.
  fake.files.write_results = {75, 0, 0, 0, 70};
  write_log_records(reading_);
  write_log_records(reading_);
  EXPECT_EQ(error_titles(), (std::vector<std::string>{"Unhandled Error #75 - meter45",
                                                      "Unhandled Error #70 - meter45"}));
  EXPECT_NE(box.box.messages[0].find("Path/File access error"), std::string::npos);
  const std::string values = "+1.2345 mV" + spaces(6 + 3) + spaces(16) + "\r\n";
  EXPECT_EQ(log(), values + "12-13-2025 15:45:02  " + values);
  EXPECT_EQ(csv_records_written(), 2);
  EXPECT_EQ(csv(), std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.2345,mV,,\r\n");
  write_log_records(reading_);
  EXPECT_NE(csv().find(" 3 ,12-13-2025"), std::string::npos);
}

TEST_F(ReadingLogsTest, TakenNamesAreNeverEmptiedThePairTakesTheNextNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;  // files another monitor (or the user) left
    std::string log;                    // the names our pair gets
    std::string csv;
  };
  const std::string stamp = "meter45_20251213_154502";
  const Case cases[] = {
      // clang-format off
      {"no collision: the names of old", {}, kLog, kCsv},
      {"a monitor of the same second", {kLog, kCsv}, stamp + "_2.log", stamp + "_2.csv"},
      {"two of them", {kLog, kCsv, stamp + "_2.log", stamp + "_2.csv"}, stamp + "_3.log",
       // clang-format on
       stamp + "_3.csv"},
      {"a stray log of that name", {kLog}, stamp + "_2.log", stamp + "_2.csv"},
      {"a stray CSV file of that name", {kCsv}, kLog, stamp + "_2.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_program_state();
    fake.files.contents.clear();
    for (const std::string& name : c.existing) fake.files.contents[name] = "theirs\r\n";
    open_reading_logs();
    set_reading("+1.2345", "mV", "DC", "", "", "");
    write_log_records(reading_);
    EXPECT_TRUE(error_titles().empty());
    for (const std::string& name : c.existing) EXPECT_EQ(fake.files.contents[name], "theirs\r\n");
    EXPECT_EQ(fake.files.contents[c.log].size(), 58u);
    EXPECT_EQ(fake.files.contents[c.csv].rfind(kHeader, 0), 0u);
    close_reading_logs();
  }
}

TEST_F(ReadingLogsTest, WhenEveryNameIsTakenCreatingFailsWith53) {
  for (int n = 1; n <= 100; ++n) {
    std::string name = "meter45_20251213_154502";
    if (n > 1) {
      name += '_';
      name += std::to_string(n);
    }
    fake.files.contents[name + ".log"] = "";
  }
  open_reading_logs();
  ASSERT_FALSE(error_titles().empty());
  EXPECT_EQ(error_titles()[0], "Unhandled Error #53 - meter45");
  EXPECT_NE(box.box.messages[0].find(std::string("Creating the reading log ") + kLog),
            std::string::npos);
}

// The log line goes in one write; when the disk fills in its middle, only what did not
// reach the file is written on the retry, whatever the user did meanwhile.
TEST_F(ReadingLogsTest, ALineThatFilledTheDiskHalfwayNeverGetsAByteTwice) {
  const std::string start = "12-13-2025 15:45:02  ";
  const std::string values = "+1.2345 mV" + spaces(6 + 3) + spaces(16) + "\r\n";
  const std::string line = start + values;
  struct Case {
    size_t taken;          // bytes of the line that reached the file before it filled up
    std::string expected;  // the log after the retry
  };
  // The first half's rest is skipped (the design's two writes); the second half is
  // completed from where it stopped.
  const Case cases[] = {
      // clang-format off
      {0, values},
      {10, line.substr(0, 10) + values},
      {start.size(), line},
      {30, line},
      {line.size() - 1, line},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    reset_program_state();
    fake.files.contents.clear();
    box.box.titles.clear();
    open_reading_logs();
    set_reading("+1.2345", "mV", "DC", "", "", "");
    fake.files.write_results = {75};
    fake.files.failed_write_takes = {c.taken};
    write_log_records(reading_);
    EXPECT_EQ(log(), c.expected);
    EXPECT_EQ(error_titles(), std::vector<std::string>{"Unhandled Error #75 - meter45"});
    EXPECT_EQ(csv(), std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.2345,mV,,\r\n");
    close_reading_logs();
  }
}

TEST_F(ReadingLogsTest, DecliningTheErrorReportEndsTheProgram) {
  fake.files.create_errors[kLog] = 53;
  box.box.answers = {false};
  EXPECT_THROW(open_reading_logs(), ProgramEnd);
}

// The real files in a scratch directory that becomes the working directory.
class RealReadingLogsTest : public ReadingLogsTest {
 protected:
  void SetUp() override {
    ReadingLogsTest::SetUp();
    fake.use_files(&testing::system_files());
    dir_ = testing::make_scratch_directory("dialwise_logs");
    ASSERT_FALSE(dir_.empty());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    close_reading_logs();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

TEST_F(RealReadingLogsTest, OpenAndThreeReadingsGiveExactBytes) {
  open_reading_logs();
  const char* values[] = {"+1.2345", "-0.0012", "+10.000"};
  for (const char* v : values) {
    set_reading(v, "k\xEA", "", "+50.000", "Hz", "");
    write_log_records(reading_);
  }
  std::string expected_log;
  std::string expected_csv = kHeader;
  int n = 0;
  for (const char* v : values) {
    expected_log += std::string("12-13-2025 15:45:02  ") + v + " k\xEA" + spaces(6 + 3) +
                    "+50.000 Hz" + spaces(6) + "\r\n";
    expected_csv +=
        " " + std::to_string(++n) + " ,12-13-2025,15:45:02," + v + ",k\xEA,+50.000,Hz\r\n";
  }
  // Written through at once: readable before the files are closed.
  EXPECT_EQ(read(kLog), expected_log);
  EXPECT_EQ(read(kCsv), expected_csv);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{kCsv, kLog}));
}

// Two monitors started in the same second in one directory: the second one's pair is
// numbered, and the first one's files keep every byte.
TEST_F(RealReadingLogsTest, TheLogsOfAMonitorStartedInTheSameSecondAreKept) {
  const std::string theirs_log = "12-13-2025 15:45:02  +9.9999 V" + spaces(6 + 3 + 16) + "\r\n";
  const std::string theirs_csv = std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+9.9999,V,,\r\n";
  { std::ofstream(kLog, std::ios::binary) << theirs_log; }
  { std::ofstream(kCsv, std::ios::binary) << theirs_csv; }
  open_reading_logs();
  set_reading("+1.2345", "mV", "", "", "", "");
  write_log_records(reading_);
  EXPECT_TRUE(error_titles().empty());
  EXPECT_EQ(read(kLog), theirs_log);
  EXPECT_EQ(read(kCsv), theirs_csv);
  EXPECT_EQ(read("meter45_20251213_154502_2.log"),
            "12-13-2025 15:45:02  +1.2345 mV" + spaces(6 + 3 + 16) + "\r\n");
  EXPECT_EQ(read("meter45_20251213_154502_2.csv"),
            std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.2345,mV,,\r\n");
}

#ifndef _WIN32
// A real disk that fills in the middle of a log line (a file-size limit) and is freed
// while the error box is up: the file holds the line once, whole.
TEST_F(RealReadingLogsTest, ADiskFreedWhileTheBoxIsUpGetsTheLineOnce) {
  open_reading_logs();
  set_reading("+1.2345", "mV", "DC", "+0.0000", "Hz", "");
  const std::string line =
      "12-13-2025 15:45:02  +1.2345 mV" + spaces(6 + 3) + "+0.0000 Hz" + spaces(6) + "\r\n";
  {
    testing::FileSizeLimit disk(30);  // room for 30 bytes of the line
    box.box.while_asking = [&] { disk.raise_to(RLIM_INFINITY); };
    write_log_records(reading_);
  }
  EXPECT_EQ(error_titles(), std::vector<std::string>{"Unhandled Error #75 - meter45"});
  EXPECT_EQ(read(kLog), line);
  EXPECT_EQ(read(kCsv), std::string(kHeader) + " 1 ,12-13-2025,15:45:02,+1.2345,mV,+0.0000,Hz\r\n");
}
#endif

}  // namespace
}  // namespace dialwise
