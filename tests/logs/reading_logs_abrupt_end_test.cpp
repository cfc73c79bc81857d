// The reading logs when the program is stopped at any moment (every prefix of its
// writes must leave whole lines), and when the disk takes no byte more, for real (a
// file-size limit of 0: the kernel refuses every write).
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "identity/identity.h"
#include "logs/reading_logs.h"
#include "platform/posix/platform_services.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

constexpr char kLog[] = "meter45_20251213_154502.log";
constexpr char kCsv[] = "meter45_20251213_154502.csv";

Reading g_reading;  // what the next records are written for

void reading(const char* v1, const char* u1, const char* v2, const char* u2) {
  g_reading = testing::reading_of(v1, u1, "", v2, u2, "");
}

class ReadingLogsEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.process.exe = "/opt/meters/meter45";
    APP.LOGGING = -1;
  }
  void TearDown() override { close_reading_logs(); }

  testing::FakeServices fake;
  testing::ScopedFakeErrorBox box;
};

// A process killed between two writes keeps what the earlier writes handed over.
// After every write, each file must hold whole CR LF lines only.
TEST_F(ReadingLogsEndTest, StoppedAfterAnyWriteBothFilesHoldWholeLines) {
  open_reading_logs();
  reading("+1.2345", "mV", "+50.000", "Hz");
  write_log_records(g_reading);
  reading("-12.345", "mA", "", "");
  write_log_records(g_reading);
  close_reading_logs();  // while the fake files are still installed

  std::map<std::string, std::string> on_disk;
  for (size_t i = 0; i < fake.files.writes.size(); ++i) {
    const auto& [name, bytes] = fake.files.writes[i];
    on_disk[name] += bytes;
    for (const auto& [file, text] : on_disk) {
      EXPECT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
          << "killed after write " << i + 1 << ", " << file << " ends in '" << text << "'";
    }
  }
  EXPECT_EQ(on_disk[kLog].size(), 2 * 58u);
}

// The real files when no byte fits any more: every write fails with 75 and the program
// goes on (Yes); the record counter still advances.
TEST_F(ReadingLogsEndTest, OnARealFullDiskEveryWriteAsksWith75) {
  fake.use_files(&platform::posix::posix_files());
  char pattern[] = "/tmp/dialwise_full_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  {
    // Creating works, writing finds no room.
    const testing::FileSizeLimit full(0);
    open_reading_logs();
    reading("+1.2345", "mV", "+50.000", "Hz");
    write_log_records(g_reading);
    write_log_records(g_reading);
  }
  close_reading_logs();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);

  // The header, then per reading the two halves of the log line and the record.
  EXPECT_EQ(box.box.titles, std::vector<std::string>(7, "Unhandled Error #75 - meter45"));
  ASSERT_EQ(box.box.messages.size(), 7u);
  EXPECT_EQ(box.box.messages[0],
            std::string("Writing the CSV file ") + kCsv + "\nPath/File access error\nContinue?");
  EXPECT_NE(box.box.messages[1].find(kLog), std::string::npos);
  EXPECT_NE(box.box.messages[2].find(kLog), std::string::npos);
  EXPECT_NE(box.box.messages[3].find(kCsv), std::string::npos);
  EXPECT_EQ(csv_records_written(), 2);
}

}  // namespace
}  // namespace dialwise
