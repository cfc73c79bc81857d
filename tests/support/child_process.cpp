/*
 * Spawns a program and follows it by its pid. finished() polls without blocking and keeps the exit
 * status once collected; exit_code() and stop() both go through it. A failed start leaves the pid
 * at -1, which counts as finished but has no exit code.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace dialwise::testing {

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::string& output, bool append) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
  // Must follow the open above, since it copies whatever standard output is by then.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  // The pointers lead into argv, which outlives the spawn call.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

bool ChildProcess::finished() {
  if (pid_ <= 0) return true;
  if (!done_ && waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
  return done_;
}

int ChildProcess::exit_code() {
  return pid_ > 0 && finished() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void ChildProcess::signal(int number) {
  // A collected pid may already belong to another process, so it gets no signal.
  if (pid_ > 0 && !done_) kill(pid_, number);
}

void ChildProcess::stop() {
  if (finished()) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100 && !finished(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!finished()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    done_ = true;
  }
}

}  // namespace dialwise::testing
