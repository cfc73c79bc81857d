// How the real program meets the X server while it starts. An X server may drop a
// client that connects in the instant another one leaves (Xvfb does, now and then,
// and more often when the machine is busy), so the program must never leave the
// server and come back while it sets up its window. The test runs a server of its
// own that writes an audit trail of every connection.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

extern char** environ;

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

// An Xvfb of the test's own with connection auditing; it picks a free display
// number itself and says which.
class AuditedXServer {
 public:
  explicit AuditedXServer(const std::string& audit_file) {
    int display_pipe[2];
    if (pipe(display_pipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, display_pipe[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, audit_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-audit", "4", "-nolisten",
                                      "tcp", "-screen", "0", "640x480x24"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(display_pipe[1]);
    // The server writes the display number and a line end once it listens.
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(display_pipe[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(display_pipe[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~AuditedXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  AuditedXServer(const AuditedXServer&) = delete;
  AuditedXServer& operator=(const AuditedXServer&) = delete;

  // Empty when the server did not come up.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Sets an environment variable for as long as it lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// What the audit trail says about one process: "+" for each connection it opened and
// "-" for each of its connections that closed, in order.
std::string connection_story(const std::string& audit, pid_t pid) {
  const std::regex connected(R"(client (\d+) connected from .*pid=(\d+) \))");
  const std::regex disconnected(R"(client (\d+) disconnected)");
  std::vector<std::string> clients;  // the process's client numbers, while connected
  std::string story;
  std::istringstream lines(audit);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, connected)) {
      if (std::stol(match[2]) == pid) {
        clients.push_back(match[1]);
        story += "+";
      }
    } else if (std::regex_search(line, match, disconnected)) {
      for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (*it == match[1]) {
          clients.erase(it);
          story += "-";
          break;
        }
      }
    }
  }
  return story;
}

TEST(XConnection, TheProgramNeverLeavesTheServerBeforeItsWindowIsUp) {
  TempDir dir;
  const std::string audit_file = dir.path() + "/audit.log";
  AuditedXServer server(audit_file);
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScopedEnvironment display("DISPLAY", server.display());

  ProgramRun run({});
  ASSERT_TRUE(run.started());
  wait_until([&] { return !run.x().find_by_pid(run.pid()).empty() || !run.running(); }, [] {},
             seconds(10));
  ASSERT_TRUE(run.running()) << "it ended at start: " << run.error_output();
  ASSERT_NE(run.wait_for_window(), 0u);
  // No connection was opened after one of its connections had closed.
  const std::string story = connection_story(read_file(audit_file), run.pid());
  ASSERT_FALSE(story.empty()) << read_file(audit_file);
  EXPECT_EQ(story.find("-+"), std::string::npos) << story << "\n" << read_file(audit_file);
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
