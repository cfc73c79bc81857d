// Where the readings are published over MQTT and as whom: the broker's URL
// (mqtt://HOST[:PORT], mqtts://HOST[:PORT] for TLS) and the user name and password,
// which come from the environment or from a file and never from the command line.
// Pure functions over texts; the program gathers the texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dialwise {

inline constexpr uint16_t kMqttPort = 1883;
inline constexpr uint16_t kMqttTlsPort = 8883;

struct MqttBroker {
  std::string host;  // a name, an IPv4 address, or an IPv6 address without brackets
  uint16_t port = kMqttPort;
  bool tls = false;
  bool operator==(const MqttBroker&) const = default;
};

// The broker a URL names: "mqtt://" or "mqtts://" (either case), a host, an optional
// port from 1 to 65535, an optional "/" at the end. An IPv6 address goes in brackets.
// Nothing, with the reason in `why`, for anything else; a user or password in the URL
// is refused, so that it never stands on a command line.
std::optional<MqttBroker> parse_mqtt_url(std::string_view url, std::string& why);

// The broker as messages name it: "HOST:PORT", "[::1]:PORT".
std::string broker_text(const MqttBroker& broker);

struct MqttCredentials {
  std::string user;
  std::string password;
};

// The credentials file: the user name on its first line, the password on its second
// (LF or CR LF line ends; nothing else is trimmed). A file with one line holds a user
// name without a password. Nothing, with the reason, for an empty file, an empty user
// name, or a third line that is not empty.
std::optional<MqttCredentials> parse_credentials_file(std::string_view text, std::string& why);

}  // namespace dialwise
