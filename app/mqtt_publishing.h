// --mqtt URL on the command line: the broker, the CA file and the credentials gathered
// from the command line, the environment and the credentials file, and publishing
// started once the meter is identified. Bad settings are told on standard error and
// the program goes on without MQTT.
#pragma once

#include <cstdint>

namespace dialwise {

// The environment variables that hold the broker's user name and password.
inline constexpr const char* kMqttUserVariable = "DIALWISE_MQTT_USER";
inline constexpr const char* kMqttPasswordVariable = "DIALWISE_MQTT_PASSWORD";

// Starts publishing when --mqtt is given; false when it is not given or cannot start.
bool start_mqtt_publishing(int64_t now_ms);

}  // namespace dialwise
