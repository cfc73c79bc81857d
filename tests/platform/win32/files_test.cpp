// The real files on Windows: exact bytes, readable by another program while the log is
// open, small handles, and each failure the program can meet read as its number.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/win32/platform_services.h"
#include "tests/support/test_files.h"

namespace dialwise::platform::win32 {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

class Win32FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_scratch_directory("dialwise_win32_files");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  // Writes the bytes; a success has taken every one of them.
  int write(int handle, const std::string& bytes) {
    size_t written = 99;
    const int error = files_.write(handle, bytes, written);
    if (error == 0) {
      EXPECT_EQ(written, bytes.size());
    }
    return error;
  }

  Files& files_ = win32_files();
  std::string dir_;
};

TEST_F(Win32FilesTest, CreateWriteAndCloseGiveTheExactBytes) {
  int handle = 0;
  ASSERT_EQ(files_.create(path("a.log"), handle), 0);
  EXPECT_GT(handle, 0);
  EXPECT_LE(handle, INT16_MAX);
  EXPECT_EQ(write(handle, "one\r\n"), 0);
  EXPECT_EQ(read_file(path("a.log")), "one\r\n");  // no buffering: there at once
  EXPECT_EQ(write(handle, std::string("\xE6\xEA\0z\r\n", 6)), 0);
  files_.close(handle);
  EXPECT_EQ(read_file(path("a.log")), std::string("one\r\n\xE6\xEA\0z\r\n", 11));
}

TEST_F(Win32FilesTest, AnotherProgramMayReadAndWriteTheLogWhileItIsOpen) {
  int handle = 0;
  ASSERT_EQ(files_.create(path("shared.csv"), handle), 0);
  ASSERT_EQ(write(handle, "Rec\r\n"), 0);
  // As a spreadsheet or an editor opens it: read access, sharing everything.
  HANDLE reader = CreateFileA(path("shared.csv").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
  char bytes[16] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(reader, bytes, sizeof bytes, &got, nullptr));
  EXPECT_EQ(std::string(bytes, got), "Rec\r\n");
  CloseHandle(reader);
  EXPECT_EQ(write(handle, " 1 ,x\r\n"), 0);
  files_.close(handle);
  EXPECT_EQ(read_file(path("shared.csv")), "Rec\r\n 1 ,x\r\n");
}

TEST_F(Win32FilesTest, AWholeMegabyteIsWrittenByOneCall) {
  int handle = 0;
  ASSERT_EQ(files_.create(path("big.log"), handle), 0);
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(write(handle, big), 0);
  files_.close(handle);
  EXPECT_EQ(fs::file_size(path("big.log")), big.size());
}

TEST_F(Win32FilesTest, CreateErrorsMapToErrorNumbersAndATakenNameIsLeftAlone) {
  fs::create_directory(path("sub"));
  testing::write_file(path("kept.log"), "earlier run\r\n");
  // A file that another program holds open without sharing it.
  HANDLE holder = CreateFileA(path("held.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  struct Case {
    std::string name;
    int error;
  };
  for (const Case& c : {Case{path("missing\\a.log"), 76},      // path not found
                        Case{path("kept.log"), kNameTaken},    // a file that exists
                        Case{path("held.log"), kNameTaken},    // even one held by another
                        Case{path("sub"), kNameTaken},         // a directory of that name
                        Case{path("bad\x01name.log"), 53}}) {  // an invalid name: the rest
    int handle = 99;
    EXPECT_EQ(files_.create(c.name, handle), c.error) << c.name;
    EXPECT_EQ(handle, 0) << c.name;
  }
  CloseHandle(holder);
  EXPECT_EQ(read_file(path("kept.log")), "earlier run\r\n");
}

TEST_F(Win32FilesTest, AWholeFileIsReadUpToItsLimit) {
  const std::string bytes = std::string("unit\0ttf\r\n", 10) + std::string(20000, '\xEA');
  testing::write_file(path("unit.ttf"), bytes);
  EXPECT_EQ(files_.read_whole(path("unit.ttf"), bytes.size()), bytes);
  EXPECT_EQ(files_.read_whole(path("unit.ttf"), bytes.size() - 1), std::nullopt);  // larger
  testing::write_file(path("empty.ttf"), "");
  EXPECT_EQ(files_.read_whole(path("empty.ttf"), 10), "");
  EXPECT_EQ(files_.read_whole(path("absent.ttf"), 10), std::nullopt);
  fs::create_directory(path("folder"));
  EXPECT_EQ(files_.read_whole(path("folder"), 10), std::nullopt);
  // A log the program is writing can be read all the same.
  int handle = 0;
  ASSERT_EQ(files_.create(path("open.log"), handle), 0);
  ASSERT_EQ(write(handle, "line\r\n"), 0);
  EXPECT_EQ(files_.read_whole(path("open.log"), 100), "line\r\n");
  files_.close(handle);
}

TEST_F(Win32FilesTest, WritesToAClosedOrUnknownHandleAreBadFileNumbers) {
  int handle = 0;
  ASSERT_EQ(files_.create(path("c.log"), handle), 0);
  files_.close(handle);
  EXPECT_EQ(write(handle, "x"), 52);
  EXPECT_EQ(write(0, "x"), 52);
  files_.close(handle);  // a second close does nothing
}

}  // namespace
}  // namespace dialwise::platform::win32
