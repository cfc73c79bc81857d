// How the real program meets the X server while it starts. An X server may drop a
// client that connects in the instant another one leaves (Xvfb does, now and then,
// and more often when the machine is busy), so the program must never leave the
// server and come back while it sets up its window. The test runs a server of its
// own that writes an audit trail of every connection.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/x_server.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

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
  // Every connection goes into the audit trail; $DISPLAY leads to this server.
  XServer server({"-audit", "4"}, "640x480x24", audit_file);
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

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
