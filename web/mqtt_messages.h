// What the program publishes over MQTT, as topics and payloads; pure functions.
//
// Everything lives under dialwise/<meter id>/:
//   reading                      the JSON of /reading.json, every reading (QoS 0)
//   state                        fresh, stale, overload, link_lost or hold (retained)
//   availability                 online / offline (retained; offline is the last will)
//   sensor/<function>            the function's value in base units, "None" on overload
//   sensor/<function>/availability  online while the meter measures that function and
//                                the reading is live (retained)
//   sensor/<function>/attributes {"mode":..,"display":..} (retained)
// and Home Assistant finds one sensor per function the meter has measured (voltage
// DC, voltage AC, resistance, ...) under homeassistant/sensor/dialwise_<id>_<function>/
// config, plus one for the state. A sensor keeps one unit for its whole life, so Home
// Assistant's long-term statistics never mix volts with ohms; turning the dial makes
// the old function's sensor unavailable and the new one's available.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/reading_snapshot.h"

namespace dialwise {

// The meter as its identification tells it (code page 437 texts, blanks trimmed).
struct MeterIdentity {
  std::string maker;
  std::string model;
  std::string serial;
  std::string firmware;
  bool operator==(const MeterIdentity&) const = default;
};

// The identification cut at its commas: three fields are model, serial and firmware
// (the maker is the kind's, `maker`, since its reply's first field was cut off); four
// or more are maker, model, serial, firmware. Fewer: the whole text is the model.
MeterIdentity meter_identity(std::string_view ident, std::string_view maker);

// The meter's id in topics and Home Assistant ids: maker, model and serial number
// (when the meter has one) joined by "_", lower case, every run of bytes other than
// a-z and 0-9 one "_", at most 64 bytes: "fluke_45_1234567". The same meter gets the
// same id on every start; two meters of one model differ by their serial numbers.
std::string meter_id(const MeterIdentity& identity);

// One Home Assistant sensor: a function of one display with a fixed unit.
struct MqttSensor {
  std::string key;           // "voltage_dc", "secondary_frequency"
  std::string name;          // "Voltage DC", "Secondary frequency"
  std::string device_class;  // empty where Home Assistant has none (resistance)
  std::string unit;          // a base unit, code page 437 like the reading: "V", "Hz"
  std::string mode;          // the meter's mode text: "DC", "AC", "AC+DC" or empty
  bool secondary = false;
  bool operator==(const MqttSensor&) const = default;
};

// The sensor a display's reading belongs to; nothing when it has no unit.
std::optional<MqttSensor> sensor_for(const DisplaySnapshot& display, bool secondary);

// The value as the sensor's state: the number in base units, or "None" (unknown to
// Home Assistant) when the display shows an overload or no number.
std::string sensor_value(const DisplaySnapshot& display);

// Whether a value shown in this reading state (quality_name) is live: a sensor is
// available only then.
bool state_is_live(std::string_view state);

struct MqttTopics {
  explicit MqttTopics(std::string id, std::string discovery_prefix = "homeassistant");
  std::string id;
  std::string discovery_prefix;
  std::string base() const { return "dialwise/" + id; }
  std::string reading() const { return base() + "/reading"; }
  std::string state() const { return base() + "/state"; }
  std::string availability() const { return base() + "/availability"; }
  std::string sensor(const std::string& key) const { return base() + "/sensor/" + key; }
  std::string sensor_availability(const std::string& key) const {
    return sensor(key) + "/availability";
  }
  std::string sensor_attributes(const std::string& key) const {
    return sensor(key) + "/attributes";
  }
  // homeassistant/sensor/dialwise_<id>_<key>/config
  std::string config(const std::string& key) const;
  // Home Assistant says "online" here when it (re)starts.
  std::string discovery_status() const { return discovery_prefix + "/status"; }
};

// The discovery config of a function's sensor and of the state sensor (JSON, UTF-8).
std::string sensor_config(const MqttTopics& topics, const MeterIdentity& identity,
                          const MqttSensor& sensor, std::string_view version);
std::string state_config(const MqttTopics& topics, const MeterIdentity& identity,
                         std::string_view version);
// The sensor's attributes: its mode and display.
std::string sensor_attributes(const MqttSensor& sensor);

}  // namespace dialwise
