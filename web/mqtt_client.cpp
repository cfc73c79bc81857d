// libmosquitto without its thread: the main loop reads and writes the socket when the
// wait says it is ready, calls the library's housekeeping once a second, and makes
// every (re)connection itself after looking the broker's name up apart from the loop.
#include "web/mqtt_client.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "identity/identity.h"
#include "platform/services.h"
#include "readings/reading_quality.h"
#include "readings/reading_run.h"
#include "web/mqtt_messages.h"
#include "web/reading_snapshot.h"

#ifdef DIALWISE_MQTT_TLS
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#endif

namespace dialwise {
namespace {

// Seconds of silence after which the broker ends the session (and sends the will).
constexpr int kKeepAliveSeconds = 10;
constexpr int64_t kHousekeepingMs = 1000;
constexpr int64_t kFirstRetryMs = 1000;
constexpr int64_t kLongestRetryMs = 60'000;
// How long the name may take to be looked up, and the connection to be acknowledged.
constexpr int64_t kLookupLimitMs = 10'000;
constexpr int64_t kConnectLimitMs = kKeepAliveSeconds * 1000;
// Readings published while the socket has not taken what went before: past this many,
// readings are dropped (QoS 0 may be lost) so that a slow broker costs bounded memory.
constexpr int kUnsentReadingsLimit = 200;

// Sensors of units the program does not know, at most.
constexpr int kUnknownSensorLimit = 8;

enum class Stage { off, waiting, looking_up, connecting, connected };

struct Client {
  mosquitto* handle = nullptr;
  MqttStart start;
  MeterIdentity identity;
  std::optional<MqttTopics> topics;
  Stage stage = Stage::off;
  int lookup = 0;
  int64_t stage_started_ms = 0;
  int64_t retry_at_ms = 0;
  int64_t retry_pause_ms = kFirstRetryMs;
  int64_t housekeeping_at_ms = 0;
  bool outage_told = false;  // this outage was reported on standard error
  bool ever_connected = false;
  // Set by the callbacks, acted on by follow_mqtt (outside the library's calls).
  bool acknowledged = false;
  bool refused = false;
  int refusal = 0;
  bool dropped = false;
  bool announce = false;  // Home Assistant came online: send configs and states again
  // What was published on this connection.
  std::map<std::string, MqttSensor> sensors;  // by key: configs sent this run
  std::set<std::string> live_keys;            // sensors whose availability is online
  std::set<std::string> leftovers;            // sensors the broker holds as online
  std::string state;                          // the state last published
  uint64_t sequence = 0;                      // the last reading published
  int unsent_readings = 0;
  int unknown_sensors = 0;
  std::string failure;  // why the socket failed, as the library or TLS said it
#ifdef DIALWISE_MQTT_TLS
  SSL_CTX* tls = nullptr;
#endif
};

Client g;

void tell(const std::string& text) {
  std::fprintf(stderr, "%s: MQTT broker %s: %s\n", APPNAME().c_str(),
               broker_text(g.start.broker).c_str(), text.c_str());
}

// Publishes without waiting; a broker that is not there loses the message.
void publish(const std::string& topic, const std::string& payload, bool retain, int qos = 0) {
  if (g.stage != Stage::connected) return;
  mosquitto_publish(g.handle, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                    payload.data(), qos, retain);
}

// The reading state as the state topic names it.
std::string current_state(int64_t now_ms) { return quality_name(current_quality(now_ms)); }

void set_sensor_live(const std::string& key, bool live) {
  if (live == (g.live_keys.count(key) > 0)) return;
  if (live) {
    g.live_keys.insert(key);
  } else {
    g.live_keys.erase(key);
  }
  publish(g.topics->sensor_availability(key), live ? "online" : "offline", true, 1);
}

void announce_sensor(const MqttSensor& sensor) {
  publish(g.topics->config(sensor.key), sensor_config(*g.topics, g.identity, sensor, GETVERSION()),
          true, 1);
  publish(g.topics->sensor_attributes(sensor.key), sensor_attributes(sensor), true, 1);
}

// The sensors the current reading belongs to, when the reading is live; every other
// sensor is unavailable.
void follow_sensors(int64_t now_ms) {
  std::set<std::string> wanted;
  if (state_is_live(g.state)) {
    const ReadingSnapshot s = current_snapshot(now_ms);
    const std::pair<const std::optional<DisplaySnapshot>*, bool> displays[] = {
        {&s.primary, false}, {&s.secondary, true}};
    for (const auto& [display, secondary] : displays) {
      if (!*display) continue;
      const std::optional<MqttSensor> sensor = sensor_for(**display, secondary);
      if (!sensor) continue;
      if (!g.sensors.contains(sensor->key)) {
        // A meter sending text the program does not know as units gets no more than
        // a few sensors of them.
        if (sensor->device_class.empty() && sensor->key.find("unit_") != std::string::npos &&
            ++g.unknown_sensors > kUnknownSensorLimit) {
          continue;
        }
        g.sensors.emplace(sensor->key, *sensor);
        announce_sensor(*sensor);
      }
      wanted.insert(sensor->key);
    }
  }
  for (const auto& [key, sensor] : g.sensors) set_sensor_live(key, wanted.contains(key));
}

void follow_state(int64_t now_ms) {
  const std::string state = current_state(now_ms);
  if (state == g.state) return;
  g.state = state;
  publish(g.topics->state(), state, true, 1);
  follow_sensors(now_ms);
}

// Everything a new connection (or a restarted Home Assistant) needs: availability,
// the configs of the state and of every sensor seen, and the retained states.
void announce_all(int64_t now_ms) {
  publish(g.topics->availability(), "online", true, 1);
  publish(g.topics->config("state"), state_config(*g.topics, g.identity, GETVERSION()), true, 1);
  for (const auto& [key, sensor] : g.sensors) announce_sensor(sensor);
  g.state = current_state(now_ms);
  publish(g.topics->state(), g.state, true, 1);
  // The availabilities are sent again as they stand.
  const std::set<std::string> live = g.live_keys;
  g.live_keys.clear();
  for (const auto& [key, sensor] : g.sensors) {
    if (!live.contains(key)) publish(g.topics->sensor_availability(key), "offline", true, 1);
  }
  follow_sensors(now_ms);
}

void on_connect(mosquitto*, void*, int rc) {
  if (rc == 0) {
    g.acknowledged = true;
  } else {
    g.refused = true;
    g.refusal = rc;
  }
}

void on_disconnect(mosquitto*, void*, int) { g.dropped = true; }

void on_message(mosquitto*, void*, const mosquitto_message* message) {
  if (message->topic == nullptr) return;
  const std::string topic = message->topic;
  const std::string payload(static_cast<const char*>(message->payload),
                            static_cast<size_t>(std::max(message->payloadlen, 0)));
  if (topic == g.topics->discovery_status()) {
    if (payload == "online") g.announce = true;
    return;
  }
  // A sensor the broker still holds as available from an earlier run (one that was
  // killed) is made unavailable, unless it is live now.
  const std::string prefix = g.topics->sensor("");
  const std::string suffix = "/availability";
  if (payload == "online" && topic.starts_with(prefix) && topic.ends_with(suffix) &&
      topic.size() > prefix.size() + suffix.size()) {
    const std::string key =
        topic.substr(prefix.size(), topic.size() - prefix.size() - suffix.size());
    if (key.find('/') == std::string::npos) g.leftovers.insert(key);
  }
}

std::string refusal_text(int rc) {
  // A broker of MQTT 3.1.1 says "not authorised" for a wrong password as often as
  // "bad user name or password".
  if (rc == 4 || rc == 5 || rc == 134 || rc == 135) {
    return std::string("the broker refused the user name or password (") +
           mosquitto_connack_string(rc) +
           "; they come from DIALWISE_MQTT_USER and DIALWISE_MQTT_PASSWORD or "
           "--mqtt-password-file)";
  }
  return std::string("the broker refused the connection: ") + mosquitto_connack_string(rc);
}

// The attempt failed or the connection was lost: the socket is closed, and the next
// attempt comes after a pause that doubles up to a minute.
void fall_back(int64_t now_ms, const std::string& why) {
  if (g.stage == Stage::connecting || g.stage == Stage::connected) {
    mosquitto_disconnect(g.handle);
  }
  if (g.lookup != 0) platform::network().end_lookup(g.lookup);
  g.lookup = 0;
  if (!g.outage_told) {
    g.outage_told = true;
    tell(why + "; trying again in the background");
  }
  g.stage = Stage::waiting;
  g.retry_at_ms = now_ms + g.retry_pause_ms;
  g.retry_pause_ms = std::min(g.retry_pause_ms * 2, kLongestRetryMs);
  g.acknowledged = g.refused = g.dropped = false;
}

void begin_lookup(int64_t now_ms) {
  g.stage = Stage::looking_up;
  g.stage_started_ms = now_ms;
  g.lookup = platform::network().begin_lookup(g.start.broker.host, g.start.broker.port);
}

void begin_connect(int64_t now_ms, const std::string& address) {
  g.failure.clear();
  g.stage = Stage::connecting;
  g.stage_started_ms = now_ms;
  g.acknowledged = g.refused = g.dropped = false;
  const int rc =
      mosquitto_connect_async(g.handle, address.c_str(), g.start.broker.port, kKeepAliveSeconds);
  if (rc != MOSQ_ERR_SUCCESS) {
    const std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    fall_back(now_ms, "the connection was not made: " + (g.failure.empty() ? why : g.failure));
  }
}

void follow_lookup(int64_t now_ms) {
  const platform::LookupResult result = platform::network().lookup_result(g.lookup);
  if (!result.done) {
    if (now_ms - g.stage_started_ms >= kLookupLimitMs) {
      fall_back(now_ms, "the name " + g.start.broker.host + " was not found in time");
    }
    return;
  }
  platform::network().end_lookup(g.lookup);
  g.lookup = 0;
  if (result.addresses.empty()) {
    fall_back(now_ms, "the name " + g.start.broker.host + " was not found: " + result.error);
    return;
  }
  begin_connect(now_ms, result.addresses.front().text);
}

void connected(int64_t now_ms) {
  g.stage = Stage::connected;
  g.retry_pause_ms = kFirstRetryMs;
  if (g.outage_told) tell("connected again");
  g.outage_told = false;
  g.ever_connected = true;
  g.unsent_readings = 0;
  mosquitto_subscribe(g.handle, nullptr, g.topics->discovery_status().c_str(), 1);
  mosquitto_subscribe(g.handle, nullptr, g.topics->sensor_availability("+").c_str(), 1);
  announce_all(now_ms);
}

// The callbacks' news, after the library's call has returned.
void follow_callbacks(int64_t now_ms) {
  if (g.refused) {
    fall_back(now_ms, refusal_text(g.refusal));
  } else if (g.acknowledged && g.stage == Stage::connecting) {
    g.acknowledged = false;
    connected(now_ms);
  }
  if (g.dropped && (g.stage == Stage::connecting || g.stage == Stage::connected)) {
    std::string why =
        g.stage == Stage::connected ? "the connection was lost" : "the connection was not made";
    if (!g.failure.empty()) why += ": " + g.failure;
    fall_back(now_ms, why);
  }
  if (g.stage == Stage::connected) {
    for (const std::string& key : g.leftovers) {
      if (!g.live_keys.contains(key))
        publish(g.topics->sensor_availability(key), "offline", true, 1);
    }
  }
  g.leftovers.clear();
  if (g.announce && g.stage == Stage::connected) {
    g.announce = false;
    announce_all(now_ms);
  }
}

// The socket's bytes both ways, without waiting; an error closes the connection.
void service_socket(int64_t now_ms) {
  if (mosquitto_socket(g.handle) < 0) {
    g.dropped = true;
    return;
  }
  int rc = mosquitto_loop_read(g.handle, 1);
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(g.handle) >= 0 && mosquitto_want_write(g.handle)) {
    rc = mosquitto_loop_write(g.handle, 1);
  }
  if (rc == MOSQ_ERR_SUCCESS && now_ms >= g.housekeeping_at_ms) {
    g.housekeeping_at_ms = now_ms + kHousekeepingMs;
    rc = mosquitto_loop_misc(g.handle);
  }
  if (rc == MOSQ_ERR_CONN_REFUSED || rc == MOSQ_ERR_AUTH) {
    if (!g.refused) {
      g.refused = true;
      g.refusal = rc == MOSQ_ERR_AUTH ? 135 : 5;
    }
  } else if (rc != MOSQ_ERR_SUCCESS) {
    g.dropped = true;
    if (g.failure.empty()) {
      g.failure = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    }
  }
  if (!mosquitto_want_write(g.handle)) g.unsent_readings = 0;
}

#ifdef DIALWISE_MQTT_TLS
// The TLS context: the peer's chain checked against the CA file or the system's store,
// and its name against the host of the URL (the connection itself goes to the address
// the name was looked up to). TLS 1.2 at least.
// A certificate the chain check refuses: the reason kept for the message.
int check_certificate(int chain_ok, X509_STORE_CTX* store) {
  if (chain_ok == 0 && g.failure.empty()) {
    g.failure = std::string("the broker's certificate is refused: ") +
                X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
  }
  return chain_ok;
}

bool make_tls(std::string& why) {
  g.tls = SSL_CTX_new(TLS_client_method());
  if (g.tls == nullptr) {
    why = "TLS cannot be set up";
    return false;
  }
  SSL_CTX_set_min_proto_version(g.tls, TLS1_2_VERSION);
  SSL_CTX_set_verify(g.tls, SSL_VERIFY_PEER, check_certificate);
  const bool loaded = g.start.ca_file.empty() ? SSL_CTX_set_default_verify_paths(g.tls) == 1
                                              : SSL_CTX_load_verify_locations(
                                                    g.tls, g.start.ca_file.c_str(), nullptr) == 1;
  if (!loaded) {
    why = g.start.ca_file.empty() ? "the system's CA certificates cannot be read"
                                  : "the CA file " + g.start.ca_file + " cannot be read";
    return false;
  }
  X509_VERIFY_PARAM* check = SSL_CTX_get0_param(g.tls);
  const std::string& host = g.start.broker.host;
  const bool literal = X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1;
  if (!literal && X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) != 1) {
    why = "the host name cannot be checked";
    return false;
  }
  mosquitto_void_option(g.handle, MOSQ_OPT_SSL_CTX, g.tls);
  // The context as it is, without the library's own settings over it.
  mosquitto_int_option(g.handle, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
  // The library's own check would compare the certificate with the address.
  mosquitto_tls_insecure_set(g.handle, true);
  return true;
}
#endif

}  // namespace

bool mqtt_tls_built() {
#ifdef DIALWISE_MQTT_TLS
  return true;
#else
  return false;
#endif
}

bool start_mqtt(const MqttStart& start, int64_t now_ms) {
  if (g.handle != nullptr) return false;
  g.start = start;
  if (start.broker.tls && !mqtt_tls_built()) {
    tell("not built with TLS; the readings are not published over MQTT");
    return false;
  }
  g.identity = meter_identity(start.ident, start.maker);
  g.topics.emplace(meter_id(g.identity), start.discovery_prefix);
  mosquitto_lib_init();
  // A session of its own per start; nothing is kept for the client at the broker.
  g.handle = mosquitto_new(nullptr, true, nullptr);
  if (g.handle == nullptr) {
    tell("the MQTT library cannot be set up; the readings are not published over MQTT");
    return false;
  }
  mosquitto_int_option(g.handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  const std::string will = "offline";
  mosquitto_will_set(g.handle, g.topics->availability().c_str(), static_cast<int>(will.size()),
                     will.data(), 1, true);
  if (!start.credentials.user.empty()) {
    mosquitto_username_pw_set(
        g.handle, start.credentials.user.c_str(),
        start.credentials.password.empty() ? nullptr : start.credentials.password.c_str());
  }
#ifdef DIALWISE_MQTT_TLS
  if (start.broker.tls) {
    std::string why;
    if (!make_tls(why)) {
      tell(why + "; the readings are not published over MQTT");
      mosquitto_destroy(g.handle);
      g.handle = nullptr;
      return false;
    }
  }
#endif
  mosquitto_connect_callback_set(g.handle, on_connect);
  mosquitto_disconnect_callback_set(g.handle, on_disconnect);
  mosquitto_message_callback_set(g.handle, on_message);
  begin_lookup(now_ms);
  return true;
}

bool mqtt_started() { return g.handle != nullptr; }

std::string mqtt_meter_id() { return g.topics ? g.topics->id : std::string(); }

void publish_mqtt_reading(int64_t now_ms) {
  if (g.stage != Stage::connected) return;
  const ReadingSnapshot s = current_snapshot(now_ms);
  if (s.sequence == g.sequence) return;
  g.sequence = s.sequence;
  if (mosquitto_want_write(g.handle) && ++g.unsent_readings > kUnsentReadingsLimit) return;
  follow_state(now_ms);
  follow_sensors(now_ms);
  std::string json = reading_json(s);
  if (json.ends_with('\n')) json.pop_back();  // the JSON alone, as one payload
  publish(g.topics->reading(), json, false);
  const std::pair<const std::optional<DisplaySnapshot>*, bool> displays[] = {{&s.primary, false},
                                                                             {&s.secondary, true}};
  for (const auto& [display, secondary] : displays) {
    if (!*display) continue;
    const std::optional<MqttSensor> sensor = sensor_for(**display, secondary);
    if (sensor && g.sensors.contains(sensor->key)) {
      publish(g.topics->sensor(sensor->key), sensor_value(**display), false);
    }
  }
}

void follow_mqtt(int64_t now_ms) {
  if (g.handle == nullptr) return;
  switch (g.stage) {
    case Stage::off:
      return;
    case Stage::waiting:
      if (now_ms >= g.retry_at_ms) begin_lookup(now_ms);
      return;
    case Stage::looking_up:
      follow_lookup(now_ms);
      return;
    case Stage::connecting:
      service_socket(now_ms);
      follow_callbacks(now_ms);
      if (g.stage == Stage::connecting && now_ms - g.stage_started_ms >= kConnectLimitMs) {
        fall_back(now_ms, "no answer within " + std::to_string(kConnectLimitMs / 1000) + " s");
      }
      return;
    case Stage::connected:
      service_socket(now_ms);
      follow_callbacks(now_ms);
      if (g.stage == Stage::connected) follow_state(now_ms);
      return;
  }
}

void add_mqtt_waits(platform::WaitSet& set, int64_t now_ms) {
  if (g.handle == nullptr) return;
  switch (g.stage) {
    case Stage::off:
      return;
    case Stage::waiting:
      set.due_at(g.retry_at_ms);
      return;
    case Stage::looking_up:
      set.due_at(now_ms + 20);
      return;
    case Stage::connecting:
    case Stage::connected: {
      const int socket = mosquitto_socket(g.handle);
      if (socket < 0) {
        set.due_at(now_ms);
        return;
      }
      platform::network().add_system_socket_waits(socket, true, mosquitto_want_write(g.handle),
                                                  set);
      set.due_at(g.housekeeping_at_ms);
      if (g.stage == Stage::connecting) set.due_at(g.stage_started_ms + kConnectLimitMs);
      // The state turns stale without a reading to say so.
      if (g.stage == Stage::connected && (g.state == "fresh" || g.state == "overload")) {
        set.due_at(reading_run().stale_from_ms());
      }
      return;
    }
  }
}

void stop_mqtt() {
  if (g.handle == nullptr) return;
  if (g.stage == Stage::connected) {
    publish(g.topics->availability(), "offline", true, 0);
    mosquitto_loop_write(g.handle, 1);
  }
  if (g.lookup != 0) platform::network().end_lookup(g.lookup);
  mosquitto_disconnect(g.handle);
  mosquitto_destroy(g.handle);
  g.handle = nullptr;
#ifdef DIALWISE_MQTT_TLS
  if (g.tls != nullptr) SSL_CTX_free(g.tls);
  g.tls = nullptr;
#endif
  mosquitto_lib_cleanup();
  g.stage = Stage::off;
}

}  // namespace dialwise
