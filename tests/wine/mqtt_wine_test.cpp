// dialwise.exe under Wine publishing to the Linux broker on 127.0.0.1 through
// Winsock and the cross-built libmosquitto: the readings and the discovery arrive,
// the credentials come from the environment, and mqtts:// says this build has no TLS.
#include <string>

#include "tests/support/mosquitto_broker.h"
#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

class WineMqtt : public WineTest {};

TEST_F(WineMqtt, ReadingsAndDiscoveryReachTheBroker) {
  Broker broker;
  Subscriber watch(broker);
  start_sim();
  ProgramOptions options = wine_program({"COM7", "-nolog", "--mqtt", broker.url()});
  options.env = {{"DIALWISE_MQTT_USER", kUser}, {"DIALWISE_MQTT_PASSWORD", kPassword}};
  run.emplace(std::move(options));
  ASSERT_TRUE(run->started());
  ASSERT_TRUE(watch.wait_for("dialwise/fluke_45_0/availability", "online", seconds(30)))
      << run->error_output();
  sim->feed("+1.2345E-3 VDC, +50.000E+0 FREQ\n");
  ASSERT_TRUE(watch.wait_for("dialwise/fluke_45_0/sensor/voltage_dc", "0.0012345"));
  EXPECT_EQ(watch.last_on("dialwise/fluke_45_0/sensor/secondary_frequency")->payload, "50");
  const std::optional<Message> reading = watch.last_on("dialwise/fluke_45_0/reading");
  ASSERT_TRUE(reading);
  EXPECT_TRUE(jq_holds(reading->payload, R"(.primary.value == 0.0012345 and .state == "fresh")"))
      << reading->payload;
  // Retained: a subscriber that comes later gets it from the broker.
  Subscriber late(broker);
  ASSERT_TRUE(late.wait_for("homeassistant/sensor/dialwise_fluke_45_0_voltage_dc/config", ""));
  const std::optional<Message> config =
      late.last_on("homeassistant/sensor/dialwise_fluke_45_0_voltage_dc/config");
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->retained);
  EXPECT_TRUE(jq_holds(config->payload,
                       R"(.device_class == "voltage" and .device.manufacturer == "Fluke")"));
  // Killed: the broker's will says offline.
  run->signal(SIGKILL);
  EXPECT_TRUE(watch.wait_for("dialwise/fluke_45_0/availability", "offline", seconds(20)));
}

TEST_F(WineMqtt, MqttsSaysThisBuildHasNoTls) {
  start({"COM7", "-nolog", "--mqtt", "mqtts://127.0.0.1:8883"});
  ASSERT_TRUE(
      wait_until([&] { return !run->error_output().empty(); }, [] { pause_ms(50); }, seconds(10)));
  EXPECT_NE(run->error_output().find("not built with TLS"), std::string::npos)
      << run->error_output();
}

}  // namespace
}  // namespace dialwise::testing
