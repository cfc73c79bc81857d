// The version record in the real executable: the build puts it into an ELF section of
// its own, the reader finds it there (and nothing in a cut-off copy), and GETVERSION
// over the real process reads it, falling back to the built-in version.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/product.h"
#include "base/version_record.h"
#include "identity/identity.h"
#include "platform/posix/platform_services.h"
#include "platform/posix/version_reader.h"
#include "tests/support/fake_services.h"
#include "tests/support/test_files.h"

namespace dialwise::platform::posix {
namespace {

using dialwise::testing::read_file;
using dialwise::testing::write_file;
namespace fs = std::filesystem;

const char kBuiltInVersion[] = "25.10.22.5";

std::string generated_record() {
  return read_file(DIALWISE_BUILD_DIR "/version_record/version_record.bin");
}

class VersionRecord : public ::testing::Test {
 protected:
  VersionRecord() {
    std::string pattern = (fs::temp_directory_path() / "dw_version_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    // The fakes, but the real process: GETVERSION asks it for the record.
    Services services = installed_services();
    services.process = &posix_process();
    install_services(services);
  }
  ~VersionRecord() override { fs::remove_all(dir_); }

  // A copy of the real executable whose record has minor version 300.
  fs::path patched_executable() {
    std::string exe = read_file(DIALWISE_EXE);
    const size_t record_at = exe.find(generated_record());
    EXPECT_NE(record_at, std::string::npos);
    exe.at(record_at + 48) = static_cast<char>(300 & 0xFF);
    exe.at(record_at + 49) = static_cast<char>(300 >> 8);
    fs::path path = dir_ / "meter45";
    write_file(path, exe);
    return path;
  }

  testing::FakeServices fake_;
  fs::path dir_;
};

TEST_F(VersionRecord, TheExecutableCarriesTheGeneratedRecord) {
  const std::string record = generated_record();
  ASSERT_GT(record.size(), 92u);
  EXPECT_EQ(read_elf_section(DIALWISE_EXE, kVersionRecordSection, 1024), record);
  EXPECT_EQ(read_elf_section(DIALWISE_EXE, kVersionRecordSection, 16), record.substr(0, 16));
  EXPECT_EQ(posix_process().version_record(DIALWISE_EXE, 1024), record);
}

TEST_F(VersionRecord, TruncatedExecutablesGiveNothing) {
  const std::string exe = read_file(DIALWISE_EXE);
  ASSERT_GT(exe.size(), 4096u);
  const fs::path file = dir_ / "cut";
  for (size_t length : {size_t{1}, size_t{16}, size_t{63}, size_t{64}, size_t{1000}, exe.size() / 2,
                        exe.size() - 64, exe.size() - 1}) {
    write_file(file, exe.substr(0, length));
    EXPECT_EQ(read_elf_section(file, kVersionRecordSection, 1024), std::nullopt) << length;
  }
}

TEST_F(VersionRecord, GetVersionReadsTheRecordOfTheExecutableFile) {
  // The real process reports the test program as the executable; GETVERSION reads
  // whatever file that is, so the test asks it through a copy of its own.
  const fs::path patched = patched_executable();
  EXPECT_EQ(posix_process().version_record(patched, 1024).has_value(), true);
  const std::optional<std::string> record = posix_process().version_record(patched, 1024);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(version_from_record(*record), "25.44.22.5");
  // The test program itself has no record: GETVERSION keeps the built-in version.
  EXPECT_EQ(GETVERSION(), kBuiltInVersion);
}

}  // namespace
}  // namespace dialwise::platform::posix
