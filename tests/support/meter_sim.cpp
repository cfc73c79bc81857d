// Starting and ending the meter simulator for tests.
#include "tests/support/meter_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

// Spawns the simulator as a child process, takes the first line it prints as the device path, and
// later ends and reaps it. The control methods go by pid_: above 0 there is a child still to be
// waited for, otherwise they signal nothing. When the child runs but prints no full line in time,
// device_ stays empty while pid_ stays set, so the destructor still ends it.
extern char** environ;

namespace dialwise::testing {
namespace {

constexpr int kStartTimeoutMs = 10000;

}  // namespace

MeterSim::MeterSim(const std::vector<std::string>& options, bool stdin_pipe,
                   const std::vector<std::string>& launcher) {
  int out[2];
  int in[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (stdin_pipe && pipe2(in, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (stdin_pipe) {
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  std::vector<std::string> words = launcher;
  words.push_back(METER_SIM_EXE);
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into words, which must not change until the spawn is done.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int spawned =
      posix_spawnp(&pid_, words.front().c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, a child that dies early gives end of file at
  // once instead of a wait for the timeout.
  close(out[1]);
  if (stdin_pipe) close(in[0]);
  stdout_ = out[0];
  stdin_ = in[1];
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  // The first line of its output is the device path.
  std::string line;
  for (;;) {
    pollfd ready{stdout_, POLLIN, 0};
    if (poll(&ready, 1, kStartTimeoutMs) <= 0) return;
    char c = 0;
    // Reading one byte at a time leaves whatever follows the newline in the pipe. The time limit
    // applies to each byte, not to the line.
    if (read(stdout_, &c, 1) != 1) return;
    if (c == '\n') break;
    line.push_back(c);
  }
  device_ = line;
}

MeterSim::~MeterSim() {
  stop();
  if (stdout_ >= 0) close(stdout_);
  if (stdin_ >= 0) close(stdin_);
}

void MeterSim::feed(const std::string& text) {
  if (stdin_ < 0) return;
  if (text.empty()) {
    close(stdin_);
    stdin_ = -1;
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(stdin_, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

void MeterSim::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  pid_ = -1;
  // waitpid has put a raw wait status here; -1 is what stop() reports for a killed simulator.
  status_ = -1;
}

bool MeterSim::wait_for_exit(int timeout_ms) {
  if (pid_ <= 0) return true;
  // The time is counted in sleeps of 10 ms, and the first check comes before any sleep, so a
  // timeout of 0 still checks once.
  for (int waited = 0; waited <= timeout_ms; waited += 10) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
      return true;
    }
    usleep(10000);
  }
  return false;
}

int MeterSim::stop() {
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  if (!wait_for_exit(3000)) kill_now();
  return status_;
}

}  // namespace dialwise::testing
