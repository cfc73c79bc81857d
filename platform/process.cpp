// The real process: arguments recorded by main(), /proc/self/exe, chdir, stat, getenv.
#include "platform/process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace dialwise::platform {
namespace {

// Holds what record() stored; until that runs, the command line is empty and the start directory
// is ".".
class RealProcess final : public Process {
 public:
  std::string command_line() override { return command_line_; }

  std::string executable_path() override {
    char buffer[512];
    // readlink adds no terminating NUL, so the text is built from the returned length; a longer
    // path is cut at 511 bytes.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<size_t>(length));
  }

  std::string start_directory() override { return start_directory_; }

  int change_directory(const std::string& path) override {
    if (chdir(path.c_str()) == 0) return 0;
    return 76;  // the directory is gone (or never was): "Path not found"
  }

  bool is_regular_file(const std::string& path) override {
    struct stat info{};
    // stat follows symbolic links, so a link to a regular file counts too.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  std::optional<std::string> environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    // A variable set to nothing gives an empty string, not nullopt.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  // Quoting is not restored: the arguments "a" and "b c" become "a b c". Call it before any
  // change_directory(), since getcwd reports the directory current at that moment.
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

RealProcess g_real_process;
Process* g_process = &g_real_process;

}  // namespace

Process& process() { return *g_process; }
// The replacement is not owned and must outlive its use; null brings the real process back.
void use_process(Process* replacement) { g_process = replacement ? replacement : &g_real_process; }
void install_ending_signals() {
  struct sigaction ending{};
  ending.sa_handler = [](int) { _exit(0); };
  sigemptyset(&ending.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &ending, nullptr);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Writing to a closed pipe or socket then fails with EPIPE instead of ending the program.
  sigaction(SIGPIPE, &ignore, nullptr);
  // A log past the file-size limit then fails its write (error 75) instead of
  // killing the program.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// Fills the real process even while a replacement is in use.
void record_arguments(int argc, char** argv) { g_real_process.record(argc, argv); }

}  // namespace dialwise::platform
