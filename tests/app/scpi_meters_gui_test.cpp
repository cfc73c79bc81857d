// Each simulated SCPI meter with the real program, on a pseudo-terminal (each reply in
// pieces) and on a TCP port: the program tells it from the Fluke 45 by its *IDN?
// answer and names it in the title; the readings reach the window's title, the CSV
// log, the JSON reading and the metrics with their unit and mode; the dial turned
// while it runs changes them; an overload shows as OL; a meter that stops answering
// turns stale and is reconnected once it answers again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_client.h"
#include "tests/support/program_run.h"
#include "tests/support/web_program.h"
#include "tests/support/x11_tools.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

struct ScpiCase {
  const char* model;     // meter-sim --model
  const char* in_title;  // from its *IDN? reply
  bool tcp;              // a LAN meter's socket instead of a pseudo-terminal
  bool scpi_url;         // named scpi://127.0.0.1:PORT rather than socket://
  const char* logged;    // 1.5 V on a 10 V range to the meter's resolution, as logged
};

std::string case_name(const ::testing::TestParamInfo<ScpiCase>& info) {
  const char* where = info.param.scpi_url ? "_scpi_url" : info.param.tcp ? "_tcp" : "_pty";
  return std::string("m") + info.param.model + where;
}

class ScpiMeters : public ::testing::TestWithParam<ScpiCase> {};

std::string body_of(const std::string& answer) {
  const size_t start = answer.find("\r\n\r\n");
  return start == std::string::npos ? std::string() : answer.substr(start + 4);
}

// Asks the page until the text shows in the answer to the path.
bool page_shows(WebProgram& program, const std::string& path, const std::string& text,
                seconds limit = seconds(15)) {
  std::string last;
  const bool shown = wait_until(
      [&] {
        last = body_of(http_exchange(program.port(), "GET " + path + " HTTP/1.0\r\n\r\n"));
        return last.find(text) != std::string::npos;
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }, limit);
  if (!shown) ADD_FAILURE() << path << " never showed " << text << "; last: " << last;
  return shown;
}

int sequence_of(const std::string& json) {
  const std::string key = "\"sequence\":";
  const size_t at = json.find(key);
  return at == std::string::npos ? -1 : std::stoi(json.substr(at + key.size()));
}

TEST_P(ScpiMeters, IdentifiedPolledFollowedAndReconnected) {
  const ScpiCase& meter = GetParam();
  TempDir dir;
  const std::string capture = dir.path() + "/meter.cap";
  std::vector<std::string> sim = {"--model", meter.model, "--stdin"};
  WebProgramOptions options;
  if (meter.scpi_url) {
    // The last port word counts: scpi:// after the simulator's socket:// name.
    // Two ports free now and apart: the meter's, held while the web page's is found.
    const int meter_port = free_local_port();
    const int held = hold_port(meter_port);
    options.port = free_local_port();
    if (held >= 0) close(held);
    const std::string port = std::to_string(meter_port);
    sim.insert(sim.end(), {"--tcp", port});
    options.extra_args = {"scpi://127.0.0.1:" + port};
  } else if (meter.tcp) {
    sim.insert(sim.end(), {"--tcp", "0"});
  } else {
    sim.push_back("--split");
  }
  options.sim_options = sim;
  // The program's own record of every byte to and from the meter.
  options.extra_args.insert(options.extra_args.end(), {"--capture", capture});
  options.sim_stdin = true;
  WebProgram program(options);
  ASSERT_TRUE(program.started());
  program.sim().feed("VOLT 10 1.5\n");

  // Identified as a SCPI meter and polled: its reading in the title.
  ASSERT_TRUE(program.run().wait_for_title(meter.in_title, seconds(15)));
  ASSERT_TRUE(program.wait_for_reading(seconds(15)));
  page_shows(program, "/reading.json", R"("value":1.5,"unit":"V","prefix":"","mode":"DC")");
  page_shows(program, "/metrics", R"(quantity="voltage",mode="dc"} 1.5)");

  // The dial turned while it runs: the new function shows with its mode.
  program.sim().feed("VOLT:AC 100 50.5\n");
  page_shows(program, "/reading.json", R"("value":50.5,"unit":"V","prefix":"","mode":"AC")");
  page_shows(program, "/metrics", R"(quantity="voltage",mode="ac"} 50.5)");
  EXPECT_NE(program.run().title().find(" | "), std::string::npos);

  // An overload is OL everywhere.
  program.sim().feed("OL\n");
  page_shows(program, "/reading.json", R"("overload":true)");
  page_shows(program, "/metrics", "dialwise_overload{display=\"primary\"} 1");
  const std::string csv = read_file(program.csv_path());
  EXPECT_NE(csv.find(std::string(",") + meter.logged + ",V,"), std::string::npos)
      << csv.substr(0, 400);
  EXPECT_NE(csv.find("OL,"), std::string::npos);

  // Silent on a line that stays open: stale, then back once it answers.
  program.sim().feed("SILENT\n");
  ASSERT_TRUE(page_shows(program, "/reading.json", R"("stale":true)", seconds(20)));
  const int before =
      sequence_of(body_of(http_exchange(program.port(), "GET /reading.json HTTP/1.0\r\n\r\n")));
  program.sim().feed("ANSWER\nVOLT 10 2.5\n");
  page_shows(program, "/reading.json", R"("value":2.5,"unit":"V","prefix":"","mode":"DC")",
             seconds(30));
  const std::string json =
      body_of(http_exchange(program.port(), "GET /reading.json HTTP/1.0\r\n\r\n"));
  EXPECT_GT(sequence_of(json), before);
  EXPECT_NE(json.find(R"("stale":false)"), std::string::npos) << json;
  EXPECT_NE(program.run().title().find(meter.in_title), std::string::npos);

  // Esc ends the program; a model that has SYST:LOC gets its panel back.
  program.run().key("Escape");
  EXPECT_EQ(program.run().wait_exit(seconds(10)), 0);
  const bool has_local =
      std::string(meter.model) == "34401a" || std::string(meter.model) == "xdm1041";
  const bool local =
      wait_until([&] { return read_file(capture).find("> SYST:LOC\\n") != std::string::npos; },
                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); },
                 has_local ? seconds(5) : seconds(1));
  EXPECT_EQ(local, has_local);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Models, ScpiMeters, ::testing::Values(
    ScpiCase{"34401a", "HEWLETT-PACKARD,34401A", false, false, "+1.5000"},
    ScpiCase{"34401a", "HEWLETT-PACKARD,34401A", true, false, "+1.5000"},
    ScpiCase{"34461a", "Keysight Technologies,34461A", false, false, "+1.5000"},
    ScpiCase{"34461a", "Keysight Technologies,34461A", true, false, "+1.5000"},
    ScpiCase{"sdm3055", "Siglent Technologies,SDM3055", false, false, "+1.5000"},
    ScpiCase{"sdm3055", "Siglent Technologies,SDM3055", true, false, "+1.5000"},
    ScpiCase{"xdm1041", "OWON,XDM1041", false, false, "+1.500"},
    ScpiCase{"xdm1041", "OWON,XDM1041", true, false, "+1.500"},
    ScpiCase{"2000", "KEITHLEY INSTRUMENTS INC.,MODEL 2000", false, false, "+1.5000"},
    ScpiCase{"2000", "KEITHLEY INSTRUMENTS INC.,MODEL 2000", true, true, "+1.5000"},
    ScpiCase{"8846a", "FLUKE,8846A", false, false, "+1.5000"},
    ScpiCase{"8846a", "FLUKE,8846A", true, true, "+1.5000"}), case_name);
// clang-format on

}  // namespace
}  // namespace dialwise::testing
