// The broker's URL and the credentials file, read.
#include "web/mqtt_settings.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

TEST(MqttUrl, ReadsTheBrokerOfEveryForm) {
  struct Case {
    std::string url;
    MqttBroker broker;
  };
  const Case cases[] = {
      {"mqtt://broker.local", {"broker.local", 1883, false}},
      {"mqtt://10.0.0.5:1884", {"10.0.0.5", 1884, false}},
      {"MQTT://Host_1/", {"Host_1", 1883, false}},
      {"mqtts://broker.example", {"broker.example", 8883, true}},
      {"mqtts://broker.example:443", {"broker.example", 443, true}},
      {"mqtt://[::1]", {"::1", 1883, false}},
      {"mqtt://[fe80::1]:65535", {"fe80::1", 65535, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string why;
    const std::optional<MqttBroker> broker = parse_mqtt_url(c.url, why);
    ASSERT_TRUE(broker) << why;
    EXPECT_EQ(*broker, c.broker);
  }
}

TEST(MqttUrl, RefusesAnythingElseWithItsReason) {
  struct Case {
    std::string url;
    std::string reason_part;
  };
  const Case cases[] = {
      {"broker.local", "mqtt://"},
      {"http://broker.local", "mqtt://"},
      {"mqtt://", "no host"},
      {"mqtt://:1883", "no host"},
      {"mqtt://user:secret@broker", "DIALWISE_MQTT_PASSWORD"},
      {"mqtt://broker:0", "1 to 65535"},
      {"mqtt://broker:65536", "1 to 65535"},
      {"mqtt://broker:99999999999999999999", "1 to 65535"},
      {"mqtt://broker:", "1 to 65535"},
      {"mqtt://broker:12a", "1 to 65535"},
      {"mqtt://broker/topic", "no path"},
      {"mqtt://broker?x=1", "no path"},
      {"mqtt://bro ker", "host name"},
      {"mqtt://[::1", "closing ]"},
      {"mqtt://[::1]x", ":PORT"},
      {"mqtt://[g::1]", "IPv6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string why;
    EXPECT_FALSE(parse_mqtt_url(c.url, why));
    EXPECT_NE(why.find(c.reason_part), std::string::npos) << why;
  }
}

TEST(MqttUrl, BrokerTextBracketsIpv6) {
  EXPECT_EQ(broker_text({"broker", 1883, false}), "broker:1883");
  EXPECT_EQ(broker_text({"::1", 8883, true}), "[::1]:8883");
}

TEST(MqttCredentialsFile, UserOnTheFirstLinePasswordOnTheSecond) {
  struct Case {
    std::string text;
    std::string user;
    std::string password;
  };
  const Case cases[] = {
      {"meter\nse cret \n", "meter", "se cret "},
      {"meter\r\nsecret\r\n", "meter", "secret"},
      {"meter\nsecret", "meter", "secret"},
      {"meter\n", "meter", ""},
      {"meter", "meter", ""},
      {"meter\nsecret\n\n\n", "meter", "secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const std::optional<MqttCredentials> read = parse_credentials_file(c.text, why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->user, c.user);
    EXPECT_EQ(read->password, c.password);
  }
}

TEST(MqttCredentialsFile, RefusesAFileThatIsNotOne) {
  for (const std::string text : {"", "\n", "\nsecret\n", "meter\nsecret\nmore\n"}) {
    SCOPED_TRACE(text);
    std::string why;
    EXPECT_FALSE(parse_credentials_file(text, why));
    EXPECT_FALSE(why.empty());
    // The reason never repeats the password.
    EXPECT_EQ(why.find("secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace dialwise
