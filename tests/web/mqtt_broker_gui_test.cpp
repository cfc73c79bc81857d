// Publishing over MQTT to a real broker: Debian's mosquitto, started here on a free
// port with a password file, watched by its own mosquitto_sub, the payloads parsed by
// jq. The program runs on the meter simulator; nothing of the broker is faked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_client.h"
#include "tests/support/meter_sim.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/program_run.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct MeterAndProgram {
  MeterAndProgram(const std::vector<std::string>& sim_options, bool sim_stdin,
                  std::vector<std::string> args, std::map<std::string, std::string> env)
      : sim(sim_options, sim_stdin) {
    ProgramOptions options;
    options.args = {sim.device()};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = std::move(env);
    options.env_removed = {"DIALWISE_MQTT_USER", "DIALWISE_MQTT_PASSWORD"};
    run = std::make_unique<ProgramRun>(options);
  }
  MeterSim sim;
  std::unique_ptr<ProgramRun> run;
};

std::map<std::string, std::string> credentials_env() {
  return {{"DIALWISE_MQTT_USER", kUser}, {"DIALWISE_MQTT_PASSWORD", kPassword}};
}

TEST(MqttBroker, ReadingsStateAndRetainedConfigsArriveAndParse) {
  Broker broker;
  Subscriber watch(broker);
  MeterAndProgram meter({"--stdin", "--ident", "FLUKE, 45, 7654321, 1.6 D1.6"}, true,
                        {"-nolog", "--mqtt", broker.url()}, credentials_env());
  ASSERT_TRUE(meter.run->started());
  ASSERT_TRUE(watch.wait_for("dialwise/fluke_45_7654321/availability", "online"));
  const std::string base = "dialwise/fluke_45_7654321/";
  for (int i = 0; i < 5; ++i) meter.sim.feed("+1.2345E-3 VDC, +50.000E+0 FREQ\n");
  ASSERT_TRUE(
      wait_until([&] { return watch.on(base + "reading").size() >= 5; }, [] { pause_ms(50); }));
  // Every reading in order, each the JSON of /reading.json.
  uint64_t sequence = 0;
  for (const Message& m : watch.on(base + "reading")) {
    EXPECT_FALSE(m.retained);
    EXPECT_TRUE(jq_holds(
        m.payload,
        R"(.primary.value == 0.0012345 and .primary.unit == "V" and .secondary.value == 50 and .state == "fresh")"))
        << m.payload;
    ASSERT_TRUE(jq_holds(m.payload, ".sequence == " + std::to_string(sequence + 1) + " or " +
                                        std::to_string(sequence) + " == 0"))
        << m.payload;
    sequence = std::stoull(m.payload.substr(m.payload.find(':') + 1));
  }
  EXPECT_EQ(watch.last_on(base + "sensor/voltage_dc")->payload, "0.0012345");
  EXPECT_EQ(watch.last_on(base + "sensor/secondary_frequency")->payload, "50");
  EXPECT_EQ(watch.last_on(base + "state")->payload, "fresh");

  // The dial turned to ohms, then an overload: the ohms sensor takes over.
  meter.sim.feed("+10.000E+3 OHMS\n");
  ASSERT_TRUE(watch.wait_for(base + "sensor/resistance", "10000"));
  EXPECT_EQ(watch.last_on(base + "sensor/resistance/availability")->payload, "online");
  EXPECT_EQ(watch.last_on(base + "sensor/voltage_dc/availability")->payload, "offline");
  meter.sim.feed("+1E+9 OHMS\n");
  ASSERT_TRUE(watch.wait_for(base + "state", "overload"));
  ASSERT_TRUE(watch.wait_for(base + "sensor/resistance", "None"));
  // Silence: stale, and no sensor is available with an old number.
  ASSERT_TRUE(watch.wait_for(base + "state", "stale"));
  EXPECT_EQ(watch.last_on(base + "sensor/resistance/availability")->payload, "offline");

  // A newcomer (Home Assistant starting later) gets the retained configs and states.
  Subscriber late(broker);
  ASSERT_TRUE(late.wait_for(base + "sensor/resistance/availability", "offline"));
  struct Config {
    std::string key;
    std::string filter;
  };
  const Config configs[] = {
      {"state",
       R"(.device_class == "enum" and (.options | index("link_lost")) != null and .state_topic == "dialwise/fluke_45_7654321/state")"},
      {"voltage_dc",
       R"(.device_class == "voltage" and .unit_of_measurement == "V" and .state_class == "measurement" and .device.manufacturer == "Fluke" and .device.model == "45" and .device.serial_number == "7654321" and .device.sw_version == "1.6 D1.6" and .json_attributes_topic == "dialwise/fluke_45_7654321/sensor/voltage_dc/attributes")"},
      {"secondary_frequency", R"(.device_class == "frequency" and .unit_of_measurement == "Hz")"},
      {"resistance",
       R"((has("device_class") | not) and .unit_of_measurement == "Ω" and .availability[1].topic == "dialwise/fluke_45_7654321/sensor/resistance/availability")"},
  };
  for (const Config& c : configs) {
    SCOPED_TRACE(c.key);
    const std::optional<Message> config =
        late.last_on("homeassistant/sensor/dialwise_fluke_45_7654321_" + c.key + "/config");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->retained);
    EXPECT_TRUE(jq_holds(config->payload, c.filter)) << config->payload;
  }
  EXPECT_TRUE(jq_holds(late.last_on(base + "sensor/voltage_dc/attributes")->payload,
                       R"(.mode == "DC" and .display == "primary")"));
  EXPECT_TRUE(late.last_on(base + "state")->retained);
  EXPECT_EQ(late.last_on(base + "availability")->payload, "online");
  EXPECT_TRUE(late.on(base + "reading").empty());  // readings are never retained

  // Esc: a clean end says offline itself.
  meter.run->key("Escape");
  ASSERT_TRUE(meter.run->wait_exit());
  EXPECT_TRUE(late.wait_for(base + "availability", "offline"));
  EXPECT_EQ(meter.run->error_output(), "");
}

TEST(MqttBroker, KillNineGivesOfflineWithinTheKeepAlive) {
  Broker broker;
  Subscriber watch(broker);
  MeterAndProgram meter({"--rate", "20"}, false, {"-nolog", "--mqtt", broker.url()},
                        credentials_env());
  const std::string availability = "dialwise/fluke_45_0/availability";
  ASSERT_TRUE(watch.wait_for(availability, "online"));
  meter.run->signal(SIGKILL);
  // The will: the broker says offline once 1.5 keep-alives (10 s) pass in silence.
  EXPECT_TRUE(watch.wait_for(availability, "offline", seconds(20)));
  // Retained: whoever comes later learns the meter is gone.
  Subscriber late(broker);
  ASSERT_TRUE(late.wait_for(availability, "offline"));
  EXPECT_TRUE(late.last_on(availability)->retained);
  // The killed run left a sensor available at the broker. The next run, on a meter
  // that sends nothing, makes it unavailable.
  std::string left;
  for (const Message& m : late.messages()) {
    if (m.topic.ends_with("/availability") && m.topic != availability && m.payload == "online") {
      left = m.topic;
    }
  }
  ASSERT_NE(left, "");
  MeterAndProgram next({"--stdin"}, true, {"-nolog", "--mqtt", broker.url()}, credentials_env());
  EXPECT_TRUE(late.wait_for(left, "offline"));
}

// The broker goes away for 10 s while the meter sends 20 readings a second: killed,
// or frozen (its socket open, nothing read). The log keeps every reading, the title
// keeps following them, standard error says once that the broker is gone and once
// that it is back, and publishing goes on.
TEST(MqttBroker, BrokerAwayTenSecondsLosesNoLogLineAndPublishingResumes) {
  for (const bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "killed");
    Broker broker;
    TempDir record_dir;
    const std::string record = record_dir.path() + "/sent";
    MeterAndProgram meter({"--rate", "20", "--record", record}, false, {"--mqtt", broker.url()},
                          credentials_env());
    {
      Subscriber watch(broker);
      ASSERT_TRUE(watch.wait_for("/reading", ""));
    }
    if (frozen) {
      broker.process().signal(SIGSTOP);
    } else {
      broker.stop();
    }
    std::vector<std::string> titles;
    for (int i = 0; i < 100; ++i) {
      titles.push_back(meter.run->title());
      pause_ms(100);
    }
    if (frozen) {
      broker.process().signal(SIGCONT);
    } else {
      broker.start();
    }
    // The window went on showing readings while the broker was away.
    std::sort(titles.begin(), titles.end());
    EXPECT_GT(std::unique(titles.begin(), titles.end()) - titles.begin(), 20);
    Subscriber after(broker);
    EXPECT_TRUE(wait_until([&] { return after.on("/reading").size() >= 5; }, [] { pause_ms(100); },
                           seconds(30)));
    const std::string errors = meter.run->error_output();
    if (!frozen) {
      EXPECT_EQ(count(errors, "trying again in the background"), 1u) << errors;
      EXPECT_EQ(count(errors, "connected again"), 1u) << errors;
    }
    // Every reading the meter sent is in the CSV file.
    meter.sim.kill_now();
    const std::string csv = only_file_with_suffix(meter.run->work_dir(), ".csv");
    int sent = 0;
    std::istringstream lines(file_text(record));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("+") || line.starts_with("-")) ++sent;
    }
    // The CSV file's first line is its header.
    EXPECT_TRUE(
        wait_until([&] { return count_crlf_lines(csv) - 1 >= sent; }, [] { pause_ms(50); }));
    EXPECT_EQ(count_crlf_lines(csv) - 1, sent);
    EXPECT_GT(sent, 200);
  }
}

TEST(MqttBroker, WrongPasswordGivesOneClearErrorAndTheMonitorGoesOn) {
  Broker broker;
  TempDir dir;
  const std::string file = dir.path() + "/credentials";
  std::ofstream(file) << kUser << "\nnot-the-password\n";
  MeterAndProgram meter({"--rate", "20"}, false,
                        {"-nolog", "--mqtt", broker.url(), "--mqtt-password-file", file}, {});
  ASSERT_TRUE(wait_until([&] { return !meter.run->error_output().empty(); }, [] { pause_ms(50); },
                         seconds(10)));
  // Three more attempts (after 1, 2 and 4 s) are refused without another word.
  const std::string first_title = meter.run->title();
  pause_ms(8000);
  const std::string errors = meter.run->error_output();
  EXPECT_EQ(count(errors, "\n"), 1u) << errors;
  EXPECT_NE(errors.find("the broker refused the user name or password"), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("not-the-password"), std::string::npos);
  EXPECT_TRUE(meter.run->running());
  EXPECT_NE(meter.run->title(), first_title);
}

// Settings that cannot work: one line on standard error with the reason, never the
// password, and the monitor goes on without MQTT.
TEST(MqttBroker, BadSettingsGiveOneClearErrorAndTheMonitorGoesOn) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string reason;
  };
  const Case cases[] = {
      {{"--mqtt", "http://broker"}, {}, "--mqtt http://broker: the URL must begin with mqtt://"},
      {{"--mqtt", "mqtt://meter:hunter2@broker"}, {}, "a user or password does not go in the URL"},
      {{"--mqtt", "mqtt://broker:0"}, {}, "the port must be a number from 1 to 65535"},
      {{"--mqtt", "mqtt://broker", "--mqtt-password-file", "/nonexistent/hunter2"},
       {},
       "the credentials file /nonexistent/hunter2 cannot be read"},
      {{"--mqtt", "mqtt://broker"},
       {{"DIALWISE_MQTT_PASSWORD", "hunter2"}},
       "DIALWISE_MQTT_PASSWORD is set without DIALWISE_MQTT_USER"},
      {{"--mqtt", "mqtts://broker", "--mqtt-ca", "/nonexistent/ca.pem"},
       {},
       "the CA file /nonexistent/ca.pem cannot be read"},
      {{"--mqtt", "mqtt://broker", "--mqtt-ca", "ca.pem"}, {}, "--mqtt-ca is for mqtts:// only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> args = {"-nolog"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    MeterAndProgram meter({"--rate", "20"}, false, args, c.env);
    ASSERT_TRUE(meter.run->wait_for_title(" | ")) << meter.run->error_output();
    ASSERT_TRUE(
        wait_until([&] { return !meter.run->error_output().empty(); }, [] { pause_ms(50); }));
    const std::string first_title = meter.run->title();
    pause_ms(500);
    const std::string errors = meter.run->error_output();
    EXPECT_EQ(count(errors, "\n"), 1u) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_NE(errors.find("the readings are not published over MQTT"), std::string::npos);
    EXPECT_EQ(errors.find("hunter2@"), std::string::npos) << errors;
    EXPECT_NE(meter.run->title(), first_title);
  }
}

// mqtts://: the broker's certificate checked against --mqtt-ca (or the system's CA
// store) and against the host name of the URL, which is looked up to its address.
TEST(MqttBroker, TlsChecksTheCertificateAndTheName) {
  Broker broker(true);
  Subscriber watch(broker);
  const std::string port = std::to_string(broker.port());
  struct Case {
    std::string url;
    bool with_ca;
    std::string refusal;  // empty: the connection is made
  };
  const Case cases[] = {
      {"mqtts://localhost:" + port, true, ""},
      {"mqtts://127.0.0.1:" + port, true, "certificate is refused: IP address mismatch"},
      {"mqtts://localhost:" + port, false, "certificate is refused: self-signed certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.with_ca ? " with the CA" : " with the system's CAs"));
    std::vector<std::string> args = {"-nolog", "--mqtt", c.url};
    if (c.with_ca) args.insert(args.end(), {"--mqtt-ca", broker.ca_file()});
    MeterAndProgram meter({"--rate", "20"}, false, args, credentials_env());
    ASSERT_TRUE(meter.run->started());
    if (c.refusal.empty()) {
      EXPECT_TRUE(watch.wait_for("dialwise/fluke_45_0/availability", "online"));
      EXPECT_TRUE(wait_until([&] { return !watch.on("fluke_45_0/reading").empty(); },
                             [] { pause_ms(50); }));
      EXPECT_EQ(meter.run->error_output(), "");
      meter.run->key("Escape");
      ASSERT_TRUE(meter.run->wait_exit());
      EXPECT_TRUE(watch.wait_for("dialwise/fluke_45_0/availability", "offline"));
    } else {
      ASSERT_TRUE(
          wait_until([&] { return !meter.run->error_output().empty(); }, [] { pause_ms(50); }));
      EXPECT_NE(meter.run->error_output().find(c.refusal), std::string::npos)
          << meter.run->error_output();
    }
  }
}

}  // namespace
}  // namespace dialwise::testing
