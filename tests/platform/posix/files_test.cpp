// The real files against the kernel: exact bytes, emptying on create, and each
// errno the program can meet mapped to its error number.
#include "platform/posix/posix_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dialwise::platform::posix {
namespace {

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
  EXPECT_EQ(posix_files().write(handle, "one\r\n"), 0);
  EXPECT_EQ(read(path("a.log")), "one\r\n");  // no buffering: there at once
  EXPECT_EQ(posix_files().write(handle, std::string("\xE6\xEA\0z\r\n", 6)), 0);
  posix_files().close(handle);
  EXPECT_EQ(read(path("a.log")), std::string("one\r\n\xE6\xEA\0z\r\n", 11));
}

TEST_F(FilesTest, CreateEmptiesAnExistingFile) {
  { std::ofstream(path("a.csv")) << "old\r\n"; }
  int handle = 0;
  ASSERT_EQ(posix_files().create(path("a.csv"), handle), 0);
  posix_files().close(handle);
  EXPECT_EQ(read(path("a.csv")), "");
}

TEST_F(FilesTest, AWholeMegabyteIsWrittenByOneCall) {
  int handle = 0;
  ASSERT_EQ(posix_files().create(path("big.log"), handle), 0);
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(posix_files().write(handle, big), 0);
  posix_files().close(handle);
  EXPECT_EQ(std::filesystem::file_size(path("big.log")), big.size());
}

TEST_F(FilesTest, CreateErrorsMapToErrorNumbers) {
  { std::ofstream(path("plain")) << "x"; }
  std::filesystem::create_directory(path("sub"));
  // A socket file: open(2) answers ENXIO.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = path("sock");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A sealed memory file that may not shrink: emptying it is refused with EPERM,
  // even for root.
  const int memory = memfd_create("sealed", MFD_ALLOW_SEALING | MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  ASSERT_EQ(::write(memory, "abc", 3), 3);
  ASSERT_EQ(fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK), 0);

  struct Case {
    std::string name;
    int error;
  };
  for (const Case& c : {Case{path("missing/a.log"), 76},                      // ENOENT
                        Case{path("plain/a.log"), 76},                        // ENOTDIR
                        Case{"/proc/self/fd/" + std::to_string(memory), 70},  // EPERM
                        Case{socket_path, 68},                                // ENXIO
                        Case{path("sub"), 53}}) {                             // EISDIR
    int handle = 99;
    EXPECT_EQ(posix_files().create(c.name, handle), c.error) << c.name;
    EXPECT_EQ(handle, 0) << c.name;
  }
  close(memory);
  close(sock);
}

TEST_F(FilesTest, WriteErrorsMapToErrorNumbers) {
  // A full disk.
  int full = 0;
  ASSERT_EQ(posix_files().create("/dev/full", full), 0);
  EXPECT_EQ(posix_files().write(full, "12-13-2025 15:45:02  "), 75);
  posix_files().close(full);

  // A file whose contents were sealed after it was opened: EPERM.
  const int memory = memfd_create("sealed", MFD_ALLOW_SEALING | MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  int handle = 0;
  ASSERT_EQ(posix_files().create("/proc/self/fd/" + std::to_string(memory), handle), 0);
  ASSERT_EQ(fcntl(memory, F_ADD_SEALS, F_SEAL_WRITE), 0);
  EXPECT_EQ(posix_files().write(handle, "x"), 70);
  posix_files().close(handle);
  close(memory);
}

TEST_F(FilesTest, HandleIsNonZeroEvenOnDescriptorZero) {
  const int saved_stdin = dup(0);
  ASSERT_GE(saved_stdin, 0);
  close(0);
  int handle = 0;
  const int error = posix_files().create(path("zero.log"), handle);
  const int written = error == 0 ? posix_files().write(handle, "z") : -1;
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
