// posix_spawnp: no shell reads the name, the argument vector is the name alone, every
// descriptor above standard error is closed in the child, and the signals this
// program ignores or handles are the system's defaults again in the child.
#include "platform/posix/platform_services.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/program_starter.h"

extern char** environ;

namespace dialwise::platform::posix {
namespace {

class PosixProgramStarter final : public ProgramStarter {
 public:
  std::string start(const std::string& program, const EnvironmentAdditions& added) override {
    if (program.empty()) return "no program named";
    // The environment: this program's, less any variable that `added` sets anew.
    std::vector<std::string> entries;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
      const std::string entry = *variable;
      bool replaced = false;
      for (const auto& [name, value] : added) {
        if (entry.starts_with(name + "=")) replaced = true;
      }
      if (!replaced) entries.push_back(entry);
    }
    for (const auto& [name, value] : added) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
      sigaddset(&defaults, signal);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, name.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return std::strerror(error);
    pid_ = pid;
    return {};
  }

  bool running() override {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) return true;
    pid_ = 0;  // ended and collected, or no longer ours to wait for
    return false;
  }

 private:
  pid_t pid_ = 0;
};

}  // namespace

ProgramStarter& posix_program_starter() {
  static PosixProgramStarter starter;
  return starter;
}

}  // namespace dialwise::platform::posix
