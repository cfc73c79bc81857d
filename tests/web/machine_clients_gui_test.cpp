// The reading for machines and for screens, read by clients nobody here wrote: the
// real Prometheus server (Debian's package) scraping /metrics every second, jq
// parsing /reading.json, and headless Chromium watching /live change without a
// reload and then say "no data" when the program is gone. The reading page and the
// 404 of the server are checked byte for byte by web_server_gui_test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_client.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kProbe = std::string(DIALWISE_SOURCE_DIR) + "/tests/web/live_page_probe.py";

std::string body_of(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string get(int port, const std::string& path) {
  // Prometheus keeps a connection open unless asked to close it.
  return http_exchange(port,
                       "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

WebProgramOptions fed_meter() {
  WebProgramOptions options;
  options.sim_options = {"--stdin", "--rate", "50"};
  options.sim_stdin = true;
  return options;
}

TEST(MachineClients, JqParsesTheReadingEvenWithHostileMeterBytes) {
  WebProgram web(fed_meter());
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  TempDir dir;
  const std::string file = dir.path() + "/reading.json";
  struct Case {
    std::string line;
    std::string filter;  // jq -e: true when the JSON says so
  };
  const Case cases[] = {
      {"+1.2345E-3 VDC, +50.000E+0 FREQ",
       R"(.primary.value == 0.0012345 and .primary.prefix == "m" and .primary.unit == "V" and .secondary.value == 50 and .stale == false and .statistics.count == 1)"},
      {"+1E+9 OHMS",
       R"(.primary.text == "+OL" and .primary.value == null and .primary.overload and .primary.unit == "Ω" and .secondary == null)"},
      {"+100.00E-6 AAC", R"(.primary.prefix == "µ" and .primary.value == 0.0001)"},
      // A control byte would make the line noise; every other byte goes through.
      {"+1\"}\\{E+0 V\x7f\xe6\"",
       R"(.primary.text == "+1\"}\\{" and (.primary.unit | test("^V\u007fµ\"$")))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string before = body_of(get(web.port(), "/reading.json"));
    web.sim().feed(c.line + "\n");
    // The sequence number moves on with the reading.
    std::string body;
    ASSERT_TRUE(wait_until(
        [&] {
          body = body_of(get(web.port(), "/reading.json"));
          return body != before && !body.empty();
        },
        [] { std::this_thread::sleep_for(milliseconds(20)); }, seconds(5)));
    std::ofstream(file, std::ios::binary) << body;
    const std::string command = "jq -e '" + c.filter + "' " + file + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << body;
  }
}

TEST(MachineClients, PrometheusScrapesTheReadingInBaseUnits) {
  WebProgram web(fed_meter());
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  web.sim().feed("+1.2345E-3 VDC, +50.000E+0 FREQ\n");
  ASSERT_TRUE(web.wait_for_reading());

  TempDir dir;
  const int prometheus_port = free_local_port();
  std::ofstream(dir.path() + "/prometheus.yml")
      << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
         "scrape_configs:\n  - job_name: dialwise\n    static_configs:\n"
         "      - targets: ['127.0.0.1:"
      << web.port() << "']\n";
  ChildProcess prometheus({"prometheus", "--config.file=" + dir.path() + "/prometheus.yml",
                           "--storage.tsdb.path=" + dir.path() + "/data",
                           "--web.listen-address=127.0.0.1:" + std::to_string(prometheus_port)},
                          dir.path() + "/prometheus.log");
  ASSERT_TRUE(prometheus.started());
  const auto started = std::chrono::steady_clock::now();
  std::string answer;
  const bool scraped = wait_until(
      [&] {
        answer = body_of(get(prometheus_port, "/api/v1/query?query=dialwise_reading"));
        return answer.find("0.0012345") != std::string::npos &&
               answer.find("\"50\"") != std::string::npos;
      },
      [&] {
        // The meter goes on sending: a reading that went stale has no sample.
        web.sim().feed("+1.2345E-3 VDC, +50.000E+0 FREQ\n");
        std::this_thread::sleep_for(milliseconds(250));
      },
      seconds(40));
  ASSERT_TRUE(scraped) << answer << "\n"
                       << read_file(dir.path() + "/prometheus.log").substr(0, 2000);
  std::cout << "[ figures  ] Prometheus had the reading "
            << std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started)
                   .count()
            << " ms after it started\n";
  EXPECT_NE(answer.find(R"("display":"primary")"), std::string::npos);
  EXPECT_NE(answer.find(R"("quantity":"voltage")"), std::string::npos);
  EXPECT_NE(answer.find(R"("mode":"dc")"), std::string::npos);
  EXPECT_NE(answer.find(R"("quantity":"frequency")"), std::string::npos);
  const std::string meter_up = body_of(get(prometheus_port, "/api/v1/query?query=dialwise_up"));
  EXPECT_NE(meter_up.find(R"(,"1"])"), std::string::npos) << meter_up;
  // Prometheus's own view of the target: up, with every metric accepted.
  const std::string up = body_of(get(prometheus_port, "/api/v1/query?query=up"));
  EXPECT_NE(up.find(R"("value":[)"), std::string::npos);
  EXPECT_NE(up.find(R"(,"1"])"), std::string::npos) << up;
  const std::string info = body_of(get(prometheus_port, "/api/v1/query?query=dialwise_meter_info"));
  EXPECT_NE(info.find(R"("ident":"45, 0, 1.6 D1.6")"), std::string::npos) << info;
}

TEST(MachineClients, TheLivePageFollowsTheReadingWithoutAReload) {
  WebProgram web(fed_meter());
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  web.sim().feed("+1.2345E+0 VDC\n");
  ASSERT_TRUE(web.wait_for_reading());
  TempDir dir;
  const std::string seen = dir.path() + "/seen.txt";
  ChildProcess probe(
      {"/usr/bin/python3", kProbe, "http://127.0.0.1:" + std::to_string(web.port()) + "/live", "90",
       "v1= 1.2345", "u1=V", "m1=DC", "v1=-2.5000", "u1=mA", "m1=AC", "state=no data"},
      seen);
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(wait_until([&] { return read_file(seen).find("seen m1=DC") != std::string::npos; },
                         [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(60)))
      << read_file(seen) << get(web.port(), "/live").substr(0, 300);
  web.sim().feed("-2.5000E-3 AAC\n");
  ASSERT_TRUE(wait_until([&] { return read_file(seen).find("seen m1=AC") != std::string::npos; },
                         [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(15)))
      << read_file(seen);
  // The program goes: the page says so.
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
  ASSERT_TRUE(wait_until([&] { return probe.finished(); },
                         [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(15)));
  EXPECT_EQ(probe.exit_code(), 0) << read_file(seen);
  EXPECT_NE(read_file(seen).find("seen state=no data"), std::string::npos);
}

TEST(MachineClients, TheLivePageInChromium) {
  WebProgram web(fed_meter());
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  for (const char* line : {"+230.10E+0 VAC, +50.002E+0 FREQ", "+230.14E+0 VAC, +50.001E+0 FREQ"}) {
    web.sim().feed(std::string(line) + "\n");
  }
  ASSERT_TRUE(web.run().wait_for_title("+230.14V"));
  std::filesystem::create_directories(std::filesystem::path(DIALWISE_BUILD_DIR) / "screenshots");
  const std::string shot = std::string(DIALWISE_BUILD_DIR) + "/screenshots/live_page.png";
  std::filesystem::remove(shot);
  TempDir profile;
  // The shot after 3 s of real time: the page keeps its event stream open, and an
  // open fetch stops Chromium's virtual time from running out.
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
      profile.path() + " --window-size=800,600 --timeout=3000 --screenshot=" + shot +
      " http://127.0.0.1:" + std::to_string(web.port()) + "/live > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(shot));
  // The font the page asks for is the program's own.
  const std::string font = body_of(get(web.port(), "/unit.ttf"));
  EXPECT_EQ(font, read_file(std::string(DIALWISE_BUILD_DIR) + "/unit.ttf"));
}

}  // namespace
}  // namespace dialwise::testing
