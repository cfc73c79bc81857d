// /events in a real browser: headless Chromium's own EventSource, opened in the live
// page through the DevTools protocol, follows a run of readings at 20 a second, sees
// every sequence number once and in order, comes back by itself with Last-Event-ID
// when the program is restarted on the same port and gets the new run's readings from
// its first, and the live page says "no data" when the state event says the reading
// went stale. The run is 20 s of readings, then 5 s after the restart (a minute would
// add only time to the suite, not another case).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/browser_page.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_client.h"
#include "tests/support/test_files.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kProbe = std::string(DIALWISE_SOURCE_DIR) + "/tests/web/event_stream_probe.py";
constexpr int kFirstRun = 400;   // 20 s at 20 readings a second
constexpr int kSecondRun = 100;  // 5 s

// The readings a program has taken, from its /reading.json.
uint64_t sequence_of(int port) {
  const std::string answer =
      http_exchange(port, "GET /reading.json HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::smatch m;
  if (!std::regex_search(answer, m, std::regex("\"sequence\":([0-9]+)"))) return 0;
  return std::stoull(m[1]);
}

// n readings at 20 a second, each a value of its own; then waits until the program
// has taken them all.
void feed_run(WebProgram& web, int n) {
  for (int i = 1; i <= n; ++i) {
    web.sim().feed("+" + std::to_string(1000 + i % 9000).insert(1, ".") + "E+0 VDC\n");
    std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_TRUE(wait_until([&] { return sequence_of(web.port()) == static_cast<uint64_t>(n); },
                         [] { std::this_thread::sleep_for(milliseconds(50)); }, seconds(10)))
      << sequence_of(web.port());
}

TEST(EventStreamInBrowser, EveryReadingOnceInOrderThroughARestart) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << kChromium << " is not installed";
  WebProgramOptions options;
  options.sim_options = {"--stdin", "--rate", "50"};
  options.sim_stdin = true;
  options.port = free_local_port();
  options.extra_args = {"-nolog"};
  std::optional<WebProgram> first(std::in_place, options);
  ASSERT_TRUE(first->started());
  ASSERT_TRUE(first->wait_for_listener());

  TempDir dir;
  const std::string out = dir.path() + "/probe.txt";
  const std::string done = dir.path() + "/done";
  ChildProcess probe(
      {"/usr/bin/python3", kProbe, "http://127.0.0.1:" + std::to_string(options.port), done, "240"},
      out);
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(wait_until([&] { return read_file(out).find("watching") != std::string::npos; },
                         [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(60)))
      << read_file(out);

  feed_run(*first, kFirstRun);
  first->run().key("Escape");
  EXPECT_EQ(first->run().wait_exit(), 0);
  first.reset();

  WebProgram second(options);  // the same port
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(second.wait_for_listener());
  feed_run(second, kSecondRun);
  // By now the page follows its stream again and has stopped asking; the meter
  // falls silent and the state event turns the page to "no data", with no request
  // in between.
  std::this_thread::sleep_for(milliseconds(500));
  const std::string before = read_file(out);
  std::smatch m;
  std::string asked = "0";
  const std::regex asked_line("asked ([0-9]+)\n");
  for (auto it = std::sregex_iterator(before.begin(), before.end(), asked_line);
       it != std::sregex_iterator(); ++it) {
    asked = (*it)[1];
  }
  const std::regex nodata("shown 'no data' asked=([0-9]+)");
  std::string now;
  ASSERT_TRUE(wait_until(
      [&] {
        now = read_file(out);
        return std::regex_search(now.cbegin() + static_cast<long>(before.size()), now.cend(), m,
                                 nodata);
      },
      [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(20)))
      << read_file(out);
  EXPECT_EQ(m[1].str(), asked) << read_file(out);
  std::ofstream(done) << "done\n";
  ASSERT_TRUE(wait_until([&] { return probe.finished(); },
                         [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(20)));

  const std::string text = read_file(out);
  const size_t at = text.find("result ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string result = text.substr(at);
  // Each run's sequence numbers in the order they came.
  std::vector<std::string> runs;
  std::map<std::string, std::vector<uint64_t>> seen;
  const std::regex id("\"([0-9]+)/([0-9]+)\"");
  for (auto it = std::sregex_iterator(result.begin(), result.end(), id);
       it != std::sregex_iterator(); ++it) {
    const std::string run = (*it)[2];
    if (seen.find(run) == seen.end()) runs.push_back(run);
    seen[run].push_back(std::stoull((*it)[1]));
  }
  ASSERT_EQ(runs.size(), 2u) << result.substr(0, 400);
  const int expected[] = {kFirstRun, kSecondRun};
  for (size_t r = 0; r < 2; ++r) {
    std::vector<uint64_t> all;
    for (int s = 1; s <= expected[r]; ++s) all.push_back(static_cast<uint64_t>(s));
    EXPECT_EQ(seen[runs[r]], all) << "run " << r + 1;
  }
  EXPECT_NE(result.find("\"stale\"]"), std::string::npos) << result.substr(result.size() - 200);
}

}  // namespace
}  // namespace dialwise::testing
