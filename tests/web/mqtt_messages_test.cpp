// The topics and payloads of MQTT publishing, and Home Assistant's discovery configs
// as JSON a parser reads.
#include "web/mqtt_messages.h"

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace dialwise {
namespace {

TEST(MqttMessages, MeterIdentityFromTheIdentification) {
  struct Case {
    std::string ident;
    MeterIdentity identity;
    std::string id;
  };
  const Case cases[] = {
      {"45, 1234567, 1.0 D1.0", {"Fluke", "45", "1234567", "1.0 D1.0"}, "fluke_45_1234567"},
      {"FLUKE,8846A,0123456,08/02/10-11:53",
       {"FLUKE", "8846A", "0123456", "08/02/10-11:53"},
       "fluke_8846a_0123456"},
      {"OWON,XDM1041,,V1.2,extra", {"OWON", "XDM1041", "", "V1.2"}, "owon_xdm1041"},
      {"45", {"Fluke", "45", "", ""}, "fluke_45"},
      {"a/b#+ c, S/N 7 , fw", {"Fluke", "a/b#+ c", "S/N 7", "fw"}, "fluke_a_b_c_s_n_7"},
      {"", {"Fluke", "", "", ""}, "fluke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    const MeterIdentity identity = meter_identity(c.ident, "Fluke");
    EXPECT_EQ(identity, c.identity);
    EXPECT_EQ(meter_id(identity), c.id);
  }
  EXPECT_EQ(meter_id({"", "#", "", ""}), "meter");
  EXPECT_LE(meter_id({"M", std::string(200, 'x'), "1", ""}).size(), 64u);
}

TEST(MqttMessages, OneSensorPerFunctionWithAFixedBaseUnit) {
  struct Case {
    std::string unit;
    std::string mode;
    bool secondary;
    std::string key;
    std::string name;
    std::string device_class;
  };
  const std::string ohm(1, kOhmByte);
  const Case cases[] = {
      {"V", "DC", false, "voltage_dc", "Voltage DC", "voltage"},
      {"V", "AC+DC", false, "voltage_ac_dc", "Voltage AC+DC", "voltage"},
      {"A", "AC", false, "current_ac", "Current AC", "current"},
      {"Hz", "", true, "secondary_frequency", "Secondary frequency", "frequency"},
      {ohm, "", false, "resistance", "Resistance", ""},
      {"DBM", "", false, "unit_dbm", "Reading in DBM", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DisplaySnapshot display;
    display.unit = c.unit;
    display.mode = c.mode;
    const std::optional<MqttSensor> sensor = sensor_for(display, c.secondary);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->key, c.key);
    EXPECT_EQ(sensor->name, c.name);
    EXPECT_EQ(sensor->device_class, c.device_class);
    EXPECT_EQ(sensor->unit, c.unit);
  }
  EXPECT_FALSE(sensor_for(DisplaySnapshot{}, false));
}

TEST(MqttMessages, ValuesInBaseUnitsAndNoneForAnOverload) {
  DisplaySnapshot display;
  display.value = 0.0012345;
  EXPECT_EQ(sensor_value(display), "0.0012345");
  display.value = -50000.0;
  EXPECT_EQ(sensor_value(display), "-50000");
  display.overload = true;
  EXPECT_EQ(sensor_value(display), "None");
  display = DisplaySnapshot{};
  EXPECT_EQ(sensor_value(display), "None");
}

TEST(MqttMessages, OnlyFreshOverloadAndHoldAreLive) {
  EXPECT_TRUE(state_is_live("fresh"));
  EXPECT_TRUE(state_is_live("overload"));
  EXPECT_TRUE(state_is_live("hold"));
  EXPECT_FALSE(state_is_live("stale"));
  EXPECT_FALSE(state_is_live("link_lost"));
}

TEST(MqttMessages, TopicsUnderTheMeterAndTheDiscoveryPrefix) {
  const MqttTopics topics("fluke_45_1");
  EXPECT_EQ(topics.reading(), "dialwise/fluke_45_1/reading");
  EXPECT_EQ(topics.state(), "dialwise/fluke_45_1/state");
  EXPECT_EQ(topics.availability(), "dialwise/fluke_45_1/availability");
  EXPECT_EQ(topics.sensor("voltage_dc"), "dialwise/fluke_45_1/sensor/voltage_dc");
  EXPECT_EQ(topics.sensor_availability("voltage_dc"),
            "dialwise/fluke_45_1/sensor/voltage_dc/availability");
  EXPECT_EQ(topics.config("voltage_dc"),
            "homeassistant/sensor/dialwise_fluke_45_1_voltage_dc/config");
  EXPECT_EQ(MqttTopics("x", "ha").config("state"), "ha/sensor/dialwise_x_state/config");
  EXPECT_EQ(topics.discovery_status(), "homeassistant/status");
}

TEST(MqttMessages, ConfigsCarryTheDeviceAndTheUnit) {
  const MqttTopics topics("fluke_45_1");
  const MeterIdentity identity{"Fluke", "45", "1", "1.0 D1.0"};
  DisplaySnapshot display;
  display.unit = std::string(1, kOhmByte);
  const std::string config = sensor_config(topics, identity, *sensor_for(display, false), "1.2");
  for (const std::string part :
       {R"("unique_id":"dialwise_fluke_45_1_resistance")",
        R"("state_topic":"dialwise/fluke_45_1/sensor/resistance")",
        "\"unit_of_measurement\":\"\xce\xa9\"", R"("state_class":"measurement")",
        R"("availability_mode":"all")", R"("identifiers":["dialwise_fluke_45_1"])",
        R"("manufacturer":"Fluke")", R"("model":"45")", R"("serial_number":"1")",
        R"("sw_version":"1.0 D1.0")", R"("origin":{"name":"dialwise","sw_version":"1.2"})"}) {
    EXPECT_NE(config.find(part), std::string::npos) << part << " in " << config;
  }
  EXPECT_EQ(config.find("device_class"), std::string::npos);
  const std::string state = state_config(topics, identity, "1.2");
  EXPECT_NE(state.find(R"("options":["fresh","stale","overload","link_lost","hold"])"),
            std::string::npos);
  EXPECT_NE(state.find(R"("device_class":"enum")"), std::string::npos);
  EXPECT_EQ(sensor_attributes(*sensor_for(display, true)), R"({"mode":"","display":"secondary"})");
}

}  // namespace
}  // namespace dialwise
