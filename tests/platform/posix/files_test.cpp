// The real files against the kernel: exact bytes, a name that exists never emptied,
// a write that fills the disk halfway telling how far it got, and each errno the
// program can meet mapped to its error number.
#include "platform/posix/platform_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/handles.h"
#include "tests/support/file_size_limit.h"

namespace dialwise::platform::posix {
namespace {

int write_all(int handle, const std::string& bytes) {
  size_t written = 0;
  const int error = posix_files().write(handle, bytes, written);
  if (error == 0) {
    EXPECT_EQ(written, bytes.size());  // all of it, or an error
  }
  return error;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dialwise_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path dir_;
};

TEST_F(FilesTest, CreateWriteAndCloseGiveTheExactBytes) {
  int handle = 0;
  ASSERT_EQ(posix_files().create(path("a.log"), handle), 0);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(write_all(handle, "one\r\n"), 0);
  EXPECT_EQ(read(path("a.log")), "one\r\n");  // no buffering: there at once
  EXPECT_EQ(write_all(handle, std::string("\xE6\xEA\0z\r\n", 6)), 0);
  posix_files().close(handle);
  EXPECT_EQ(read(path("a.log")), std::string("one\r\n\xE6\xEA\0z\r\n", 11));
}

TEST_F(FilesTest, ANameThatExistsIsNeverEmptied) {
  { std::ofstream(path("a.csv")) << "old\r\n"; }
  std::filesystem::create_directory(path("sub"));
  std::filesystem::create_symlink(path("a.csv"), path("link.csv"));
  std::filesystem::create_symlink(path("nowhere"), path("dangling.csv"));
  for (const char* name : {"a.csv", "link.csv", "dangling.csv", "sub"}) {
    int handle = 99;
    EXPECT_EQ(posix_files().create(path(name), handle), kNameTaken) << name;
    EXPECT_EQ(handle, 0) << name;
  }
  EXPECT_EQ(read(path("a.csv")), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("nowhere")));  // not made through the link
}

TEST_F(FilesTest, AWholeMegabyteIsWrittenByOneCall) {
  int handle = 0;
  ASSERT_EQ(posix_files().create(path("big.log"), handle), 0);
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(write_all(handle, big), 0);
  posix_files().close(handle);
  EXPECT_EQ(std::filesystem::file_size(path("big.log")), big.size());
}

TEST_F(FilesTest, CreateErrorsMapToErrorNumbers) {
  { std::ofstream(path("plain")) << "x"; }
  struct Case {
    std::string name;
    int error;
  };
  // A new file never meets a device (68): an existing name is not opened at all.
  for (const Case& c : {Case{path("missing/a.log"), 76},                    // ENOENT
                        Case{path("plain/a.log"), 76},                      // ENOTDIR
                        Case{"/sys/dialwise_test.log", 70},                 // EACCES, even for root
                        Case{path(std::string(300, 'n') + ".log"), 53}}) {  // ENAMETOOLONG
    int handle = 99;
    EXPECT_EQ(posix_files().create(c.name, handle), c.error) << c.name;
    EXPECT_EQ(handle, 0) << c.name;
  }
}

TEST_F(FilesTest, WriteErrorsMapToErrorNumbers) {
  // A full disk: the device that is always full.
  const int full = handle_for(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_NE(full, 0);
  EXPECT_EQ(write_all(full, "12-13-2025 15:45:02  "), 75);
  posix_files().close(full);

  // A file whose contents were sealed after it was opened: EPERM.
  const int memory = memfd_create("sealed", MFD_ALLOW_SEALING | MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  const int handle =
      handle_for(open(("/proc/self/fd/" + std::to_string(memory)).c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_NE(handle, 0);
  ASSERT_EQ(fcntl(memory, F_ADD_SEALS, F_SEAL_WRITE), 0);
  EXPECT_EQ(write_all(handle, "x"), 70);
  posix_files().close(handle);
  close(memory);
}

TEST_F(FilesTest, AWriteThatFillsTheDiskHalfwayTellsHowMuchWentIn) {
  int handle = 0;
  ASSERT_EQ(posix_files().create(path("half.log"), handle), 0);
  const std::string line = "12-13-2025 15:45:02  +1.2345 mV         +0.0000 Hz      \r\n";
  size_t written = 99;
  int error = 0;
  {
    const testing::FileSizeLimit limit(30);
    error = posix_files().write(handle, line, written);
  }
  EXPECT_EQ(error, 75);  // EFBIG, as a full disk
  EXPECT_EQ(written, 30u);
  EXPECT_EQ(read(path("half.log")), line.substr(0, 30));
  // With room again the rest goes on where the file ends.
  EXPECT_EQ(posix_files().write(handle, line.substr(30), written), 0);
  EXPECT_EQ(written, line.size() - 30);
  posix_files().close(handle);
  EXPECT_EQ(read(path("half.log")), line);
}

TEST_F(FilesTest, HandleIsNonZeroEvenOnDescriptorZero) {
  const int saved_stdin = dup(0);
  ASSERT_GE(saved_stdin, 0);
  close(0);
  int handle = 0;
  const int error = posix_files().create(path("zero.log"), handle);
  const int written = error == 0 ? write_all(handle, "z") : -1;
  posix_files().close(handle);
  dup2(saved_stdin, 0);
  close(saved_stdin);
  ASSERT_EQ(error, 0);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(read(path("zero.log")), "z");
}

}  // namespace
}  // namespace dialwise::platform::posix
