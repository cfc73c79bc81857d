// The MQTT publisher: libmosquitto driven by the main loop. Its socket is one more
// thing the loop's one wait sleeps on; every call returns at once, so a broker that is
// down, restarting or slow never holds a reading, a redraw or a log line. A lost
// broker is tried again with a growing pause (1 s up to 60 s), and standard error
// hears of each outage once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/waiting.h"
#include "web/mqtt_settings.h"

namespace dialwise {

struct MqttStart {
  MqttBroker broker;
  std::string ca_file;          // mqtts:// only: the CA certificates; empty: the system's store
  MqttCredentials credentials;  // an empty user name: none sent
  std::string ident;            // the meter's identification (without its leading space)
  std::string maker;            // the maker when the identification does not name it
  std::string discovery_prefix = "homeassistant";
};

// Whether this build can publish over TLS (mqtts://).
bool mqtt_tls_built();

// Starts publishing: the broker's name is looked up apart from the loop, then the
// connection is made. False, with the reason on standard error, when the library
// cannot be set up; the program goes on without MQTT.
bool start_mqtt(const MqttStart& start, int64_t now_ms);

// Whether start_mqtt succeeded and stop_mqtt has not run.
bool mqtt_started();

// The reading just taken: published (the JSON of /reading.json and the values of its
// sensors), without waiting.
void publish_mqtt_reading(int64_t now_ms);

// One pass: the socket's bytes both ways, pings, the reading state when it changed,
// the next attempt after an outage.
void follow_mqtt(int64_t now_ms);

// What follow_mqtt waits for: the socket's bytes, room to send, the next timer.
void add_mqtt_waits(platform::WaitSet& set, int64_t now_ms);

// A clean end: "offline" (retained), then the disconnection.
void stop_mqtt();

// The meter's id in the topics ("" before start_mqtt).
std::string mqtt_meter_id();

}  // namespace dialwise
