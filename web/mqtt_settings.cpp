// The broker's URL and the credentials file, read.
#include "web/mqtt_settings.h"

#include <vector>

namespace dialwise {
namespace {

// Folds ASCII letters only, by byte value, so the result does not depend on the locale; other
// bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool host_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool ipv6_byte(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

}  // namespace

std::optional<MqttBroker> parse_mqtt_url(std::string_view url, std::string& why) {
  MqttBroker broker;
  if (starts_with_folded(url, "mqtts://")) {
    broker.tls = true;
    broker.port = kMqttTlsPort;
    url.remove_prefix(8);
  } else if (starts_with_folded(url, "mqtt://")) {
    url.remove_prefix(7);
  } else {
    why = "the URL must begin with mqtt:// or mqtts://";
    return std::nullopt;
  }
  if (url.ends_with('/')) url.remove_suffix(1);
  // Tested before the split, because in "user:pw@host" the first colon would make "pw@host" a port
  // and give a misleading reason.
  if (url.find('@') != std::string_view::npos) {
    why =
        "a user or password does not go in the URL (use DIALWISE_MQTT_USER and "
        "DIALWISE_MQTT_PASSWORD, or --mqtt-password-file)";
    return std::nullopt;
  }
  if (url.find_first_of("/?#") != std::string_view::npos) {
    why = "the URL names only a host and a port, no path";
    return std::nullopt;
  }
  // Left empty, this means that the URL gave no port and the scheme's default stands.
  std::string_view port_text;
  if (url.starts_with('[')) {
    const size_t close = url.find(']');
    if (close == std::string_view::npos) {
      why = "an IPv6 address needs its closing ]";
      return std::nullopt;
    }
    broker.host = std::string(url.substr(1, close - 1));
    for (char c : broker.host) {
      if (!ipv6_byte(c)) {
        why = "the address in brackets is not an IPv6 address";
        return std::nullopt;
      }
    }
    const std::string_view rest = url.substr(close + 1);
    if (!rest.empty()) {
      if (!rest.starts_with(':')) {
        why = "after the ] comes only :PORT";
        return std::nullopt;
      }
      port_text = rest.substr(1);
      // An empty text would pass as "no port given"; the letter makes the digit check below refuse
      // it.
      if (port_text.empty()) port_text = "x";  // a colon without a port
    }
  } else {
    const size_t colon = url.find(':');
    // Without a colon the count is npos and the whole text is the host. An IPv6 address without
    // brackets is cut at its first colon, so "fe80::1" fails on its port ":1".
    broker.host = std::string(url.substr(0, colon));
    if (colon != std::string_view::npos) {
      port_text = url.substr(colon + 1);
      if (port_text.empty()) port_text = "x";
    }
    for (char c : broker.host) {
      if (!host_name_byte(c)) {
        why = "the host holds a byte no host name has";
        return std::nullopt;
      }
    }
  }
  if (broker.host.empty()) {
    why = "the URL names no host";
    return std::nullopt;
  }
  if (!port_text.empty()) {
    long value = 0;
    for (char c : port_text) {
      // The size is tested before each multiplication, so a long run of digits stops early and
      // cannot overflow: "99999999" reaches 99999 and is refused at the sixth digit.
      if (c < '0' || c > '9' || value > 65535) {
        value = -1;
        break;
      }
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) {
      why = "the port must be a number from 1 to 65535";
      return std::nullopt;
    }
    broker.port = static_cast<uint16_t>(value);
  }
  return broker;
}

std::string broker_text(const MqttBroker& broker) {
  // A colon is enough to tell IPv6, since parse_mqtt_url lets none into a host name.
  const bool v6 = broker.host.find(':') != std::string::npos;
  return (v6 ? "[" + broker.host + "]" : broker.host) + ":" + std::to_string(broker.port);
}

std::optional<MqttCredentials> parse_credentials_file(std::string_view text, std::string& why) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    // Must come before the cut below: npos + 1 wraps to 0, which would remove nothing and repeat
    // the last line forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (lines.size() > 2 && lines.back().empty()) lines.pop_back();
  // Blank lines after the second are gone by now, so "user" followed by several empty lines leaves
  // two entries and an empty password.
  if (lines.empty() || lines[0].empty()) {
    why = "the file's first line must hold the user name";
    return std::nullopt;
  }
  if (lines.size() > 2) {
    why = "the file holds two lines at most: the user name, then the password";
    return std::nullopt;
  }
  MqttCredentials credentials;
  credentials.user = lines[0];
  if (lines.size() == 2) credentials.password = lines[1];
  return credentials;
}

}  // namespace dialwise
