// The real process: arguments recorded by main(), /proc/self/exe, chdir, stat, getenv,
// and whether an ending signal came.
#include "platform/posix/platform_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/errors.h"
#include "base/product.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/version_reader.h"

namespace dialwise::platform::posix {
namespace {

class PosixProcess final : public Process {
 public:
  std::string command_line() override { return command_line_; }

  std::string executable_path() override {
    char buffer[512];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<size_t>(length));
  }

  char directory_separator() override { return '/'; }

  std::string start_directory() override { return start_directory_; }

  int change_directory(const std::string& path) override {
    if (chdir(path.c_str()) == 0) return 0;
    return kPathNotFound;  // the directory is gone (or never was)
  }

  bool is_regular_file(const std::string& path) override {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  std::optional<std::string> environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  // The ELF reader is part of the program: it is always there.
  bool version_facility_loaded() override { return true; }

  // Linux executables carry their version record in an ELF section of its own.
  std::optional<std::string> version_record(const std::string& path, size_t max_bytes) override {
    return read_elf_section(path, kVersionRecordSection, max_bytes);
  }

  bool end_requested() override { return ending_signal_received(); }
  std::optional<Waitable> end_waitable() override {
    const int fd = ending_signal_descriptor();
    if (fd < 0) return std::nullopt;
    return Waitable{fd, true, false};
  }

  void record(int argc, char** argv) {
    command_line_.clear();
    for (int i = 0; i < argc; ++i) {
      if (i > 0) command_line_ += ' ';
      command_line_ += argv[i];
    }
    char cwd[PATH_MAX];
    start_directory_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
  }

 private:
  std::string command_line_;
  std::string start_directory_ = ".";
};

PosixProcess g_process;

}  // namespace

Process& posix_process() { return g_process; }

void record_arguments(int argc, char** argv) { g_process.record(argc, argv); }

}  // namespace dialwise::platform::posix
