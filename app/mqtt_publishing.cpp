// The MQTT settings from the command line, the environment and the credentials file.
#include "app/mqtt_publishing.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/long_options.h"
#include "base/app_state.h"
#include "identity/identity.h"
#include "meter/meter_kind.h"
#include "platform/services.h"
#include "web/mqtt_client.h"

namespace dialwise {
namespace {

// A credentials file is two short lines; anything far longer is not one.
constexpr size_t kCredentialsFileLimit = 4096;

void tell(const std::string& text) {
  std::fprintf(stderr, "%s: %s; the readings are not published over MQTT\n", APPNAME().c_str(),
               text.c_str());
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The credentials: the file's when --mqtt-password-file is given, else the
// environment's. Never a word of the command line.
std::optional<MqttCredentials> credentials() {
  if (const std::optional<std::string> file = long_option_value(LongOption::kMqttPasswordFile)) {
    if (file->empty()) {
      tell("--mqtt-password-file needs the name of a file");
      return std::nullopt;
    }
    const std::optional<std::string> text =
        platform::files().read_whole(*file, kCredentialsFileLimit);
    if (!text) {
      tell("the credentials file " + *file + " cannot be read");
      return std::nullopt;
    }
    std::string why;
    std::optional<MqttCredentials> read = parse_credentials_file(*text, why);
    if (!read) tell("the credentials file " + *file + ": " + why);
    return read;
  }
  MqttCredentials from_environment;
  from_environment.user = environment(kMqttUserVariable).value_or("");
  from_environment.password = environment(kMqttPasswordVariable).value_or("");
  if (from_environment.user.empty() && !from_environment.password.empty()) {
    tell(std::string(kMqttPasswordVariable) + " is set without " + kMqttUserVariable);
    return std::nullopt;
  }
  return from_environment;
}

}  // namespace

bool start_mqtt_publishing(int64_t now_ms) {
  const std::optional<std::string> url = long_option_value(LongOption::kMqtt);
  if (!url) return false;
  std::string why;
  const std::optional<MqttBroker> broker = parse_mqtt_url(*url, why);
  if (!broker) {
    // A URL with a user or password in it is not repeated: the password stays unshown.
    const bool secret = url->find('@') != std::string::npos;
    tell("--mqtt " + (secret ? std::string("URL") : *url) + ": " + why);
    return false;
  }
  MqttStart start;
  start.broker = *broker;
  if (const std::optional<std::string> ca = long_option_value(LongOption::kMqttCa)) {
    if (ca->empty()) {
      tell("--mqtt-ca needs the name of a file");
      return false;
    }
    if (!broker->tls) {
      tell("--mqtt-ca is for mqtts:// only");
      return false;
    }
    start.ca_file = *ca;
  }
  const std::optional<MqttCredentials> given = credentials();
  if (!given) return false;
  start.credentials = *given;
  start.ident = APP.IDENT.starts_with(" ") ? APP.IDENT.substr(1) : APP.IDENT;
  start.maker = std::string(program_meter_kind().name);
  return start_mqtt(start, now_ms);
}

}  // namespace dialwise
