// The real process on Windows: the command line as Windows hands it over, the
// executable's path, the directories, file tests, the environment, and the version
// record read through version.dll from dialwise.exe itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/version_record.h"
#include "platform/win32/platform_services.h"
#include "platform/win32/version_reader.h"
#include "tests/support/test_files.h"

namespace dialwise::platform::win32 {
namespace {

namespace fs = std::filesystem;

Process& process() { return win32_process(); }

TEST(Win32Process, TheCommandLineIsWindowsOwnTextProgramFirst) {
  EXPECT_EQ(process().command_line(), GetCommandLineA());
  EXPECT_NE(process().command_line().find("platform_win32_process_test"), std::string::npos);
}

TEST(Win32Process, TheExecutablePathIsAWindowsPathWithBackslashes) {
  const std::string path = process().executable_path();
  EXPECT_EQ(process().directory_separator(), '\\');
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;  // a drive letter
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "platform_win32_process_test.exe");
  EXPECT_TRUE(process().is_regular_file(path));
}

TEST(Win32Process, StartDirectoryAndChangingDirectory) {
  record_arguments(0, nullptr);
  char now[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, now), 0u);
  EXPECT_EQ(process().start_directory(), now);

  const std::string scratch = testing::make_scratch_directory("dialwise_win32_dirs");
  ASSERT_FALSE(scratch.empty());
  EXPECT_EQ(process().change_directory(scratch), 0);
  char changed[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, changed);
  EXPECT_EQ(fs::path(changed), fs::path(scratch));
  EXPECT_EQ(process().change_directory(scratch + "\\gone"), 76);
  EXPECT_EQ(process().change_directory(now), 0);
  EXPECT_EQ(process().start_directory(), now);  // the start directory stays what it was
  fs::remove_all(scratch);
}

TEST(Win32Process, OnlyExistingFilesAreRegularFiles) {
  const std::string scratch = testing::make_scratch_directory("dialwise_win32_marker");
  ASSERT_FALSE(scratch.empty());
  fs::create_directories(fs::path(scratch) / "internal" / "c" / "folder");
  std::ofstream(fs::path(scratch) / "internal" / "c" / "devcore") << "";
  EXPECT_TRUE(process().is_regular_file(scratch + "\\internal\\c\\devcore"));
  EXPECT_FALSE(process().is_regular_file(scratch + "\\internal\\c\\folder"));
  EXPECT_FALSE(process().is_regular_file(scratch + "\\internal\\c\\absent"));
  EXPECT_FALSE(process().is_regular_file(""));
  fs::remove_all(scratch);
}

TEST(Win32Process, TheEnvironmentIsReadAsItIsNowInAnyCase) {
  SetEnvironmentVariableA("DIALWISE_TEST_VALUE", "C:\\meters");
  EXPECT_EQ(process().environment("DIALWISE_TEST_VALUE"), "C:\\meters");
  EXPECT_EQ(process().environment("dialwise_test_value"), "C:\\meters");
  SetEnvironmentVariableA("DIALWISE_TEST_VALUE", std::string(5000, 'x').c_str());
  EXPECT_EQ(process().environment("DIALWISE_TEST_VALUE"), std::string(5000, 'x'));
  SetEnvironmentVariableA("DIALWISE_TEST_VALUE", nullptr);
  EXPECT_EQ(process().environment("DIALWISE_TEST_VALUE"), std::nullopt);
  // SYSTEMROOT, where the monospace font is looked for, is always set on Windows.
  EXPECT_TRUE(process().environment("SYSTEMROOT").has_value());
  EXPECT_EQ(process().environment("SYSTEMROOT"), process().environment("SystemRoot"));
}

TEST(Win32Process, AVersionLibraryThatCannotBeLoadedIsReported) {
  EXPECT_FALSE(load_version_library("dialwise_no_such_library.dll"));
  EXPECT_FALSE(load_version_library("kernel32.dll"));  // there, but without the functions
  EXPECT_TRUE(load_version_library("version.dll"));
  EXPECT_TRUE(process().version_facility_loaded());
}

TEST(Win32Process, DialwiseExeCarriesTheRecordTheBuildMade) {
  ASSERT_TRUE(load_version_library("version.dll"));
  const std::optional<std::string> record = process().version_record(DIALWISE_EXE, 1024);
  ASSERT_TRUE(record.has_value()) << DIALWISE_EXE;
  // windres wrote the same bytes as the record the Linux build carries.
  EXPECT_EQ(*record, testing::read_file(DIALWISE_BUILD_DIR "/version_record/version_record.bin"));
  EXPECT_EQ(version_from_record(*record), "25.10.22.5");
  // A shorter room keeps the record's first bytes.
  EXPECT_EQ(process().version_record(DIALWISE_EXE, 100), record->substr(0, 100));
}

TEST(Win32Process, AFileWithoutARecordGivesNothing) {
  ASSERT_TRUE(load_version_library("version.dll"));
  const std::string scratch = testing::make_scratch_directory("dialwise_win32_version");
  ASSERT_FALSE(scratch.empty());
  const std::string plain = scratch + "\\plain.exe";
  testing::write_file(plain, std::string(4096, 'M'));
  EXPECT_EQ(process().version_record(plain, 1024), std::nullopt);
  EXPECT_EQ(process().version_record(scratch + "\\absent.exe", 1024), std::nullopt);
  // This test program has no version resource of its own.
  EXPECT_EQ(process().version_record(process().executable_path(), 1024), std::nullopt);
  fs::remove_all(scratch);
}

// Ctrl+Break in the console the program was started from is recorded, and wakes the
// main thread from its wait for window messages; the program then ends normally.
// Windows calls the handler on a thread of its own; so does the test (Wine makes no
// console events).
TEST(Win32Process, AConsoleCtrlBreakIsRecordedAndWakesTheWait) {
  EXPECT_FALSE(process().end_requested());
  install_end_handler();
  MSG stale;
  while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
  }
  std::thread console([] { EXPECT_TRUE(console_end_handler()(CTRL_BREAK_EVENT)); });
  const DWORD woken = MsgWaitForMultipleObjectsEx(0, nullptr, 10000, QS_ALLINPUT, 0);
  console.join();
  EXPECT_EQ(woken, WAIT_OBJECT_0);
  EXPECT_TRUE(process().end_requested());
}

}  // namespace
}  // namespace dialwise::platform::win32
