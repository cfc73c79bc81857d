// Starting and ending a test's own Xvfb.
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Starts Xvfb as a child process, learns its display number through a pipe, and points $DISPLAY at
// it until the destructor restores the old value and ends the child. The constructor blocks until
// the server reports its number or the pipe closes. $DISPLAY belongs to the whole process, so
// servers whose lifetimes overlap must end in reverse order of starting.
extern char** environ;

namespace dialwise::testing {

XServer::XServer(const std::vector<std::string>& extra_arguments, const std::string& screen,
                 const std::string& error_file) {
  int display_pipe[2];
  if (pipe(display_pipe) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, display_pipe[1], 3);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-nolisten",
                                    "tcp",  "-screen",    "0", screen};
  words.insert(words.end(), extra_arguments.begin(), extra_arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a server that dies before reporting gives end of file;
  // otherwise the read below would block forever.
  close(display_pipe[1]);
  // The server writes its display number and a line end once it listens.
  std::string number;
  char c = 0;
  while (pid_ > 0 && read(display_pipe[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(display_pipe[0]);
  if (number.empty()) return;
  display_ = ":" + number;
  if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
  setenv("DISPLAY", display_.c_str(), 1);
}

XServer::~XServer() {
  if (!display_.empty()) {
    if (old_display_) {
      setenv("DISPLAY", old_display_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaps the child, so it has ended and leaves no zombie when the destructor returns.
  waitpid(pid_, &status, 0);
}

}  // namespace dialwise::testing
