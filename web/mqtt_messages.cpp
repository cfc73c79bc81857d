// The topics and payloads of MQTT publishing.
#include "web/mqtt_messages.h"

#include <charconv>
#include <cmath>

#include "base/cp437.h"
#include "readings/reading_quality.h"

namespace dialwise {
namespace {

// Cuts spaces and tabs only; text of nothing else comes back empty.
std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// What Home Assistant knows of each unit the meter sends: its device class, and the
// words of the sensor's key and name.
struct Quantity {
  // Compared byte for byte with the display's unit, so the case matters.
  std::string_view unit;
  // Empty means no class: sensor_config then leaves device_class out.
  std::string_view device_class;
  std::string_view key;
  std::string_view name;
};
constexpr char kOhm[] = {kOhmByte, '\0'};
// The keys go into topics and unique_ids, so a changed key makes a new sensor in Home Assistant.
constexpr Quantity kQuantities[] = {
    {"V", "voltage", "voltage", "Voltage"},
    {"A", "current", "current", "Current"},
    {"Hz", "frequency", "frequency", "Frequency"},
    // Home Assistant has no device class for resistance: the unit alone.
    {kOhm, "", "resistance", "Resistance"},
};

// Lower case, every run of other bytes than a-z and 0-9 one "_", none at either end.
std::string id_text(std::string_view text, size_t limit) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The "_" is written only once a kept byte follows, which drops gaps at either end: " AB-/12
      // " with a limit of 64 gives "ab_12".
      if (gap && !out.empty()) out += '_';
      gap = false;
      out += c;
    } else {
      gap = true;
    }
  }
  // The cut can land just after a "_": "ab_cd" with a limit of 3 becomes "ab_", then "ab".
  if (out.size() > limit) out.resize(limit);
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

std::string number_text(double value) {
  char text[64];
  // Without a format, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale; 64 bytes hold the longest.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A member without outer braces, for the callers to join with commas. The same identifiers in
// every config make Home Assistant group the sensors under one device.
std::string device_block(const MqttTopics& topics, const MeterIdentity& identity) {
  std::string name = identity.maker;
  if (!identity.model.empty()) name += (name.empty() ? "" : " ") + identity.model;
  std::string out = "\"device\":{\"identifiers\":[" + json_string("dialwise_" + topics.id) + "]";
  out += ",\"name\":" + json_string(name);
  if (!identity.maker.empty()) out += ",\"manufacturer\":" + json_string(identity.maker);
  if (!identity.model.empty()) out += ",\"model\":" + json_string(identity.model);
  if (!identity.serial.empty()) out += ",\"serial_number\":" + json_string(identity.serial);
  if (!identity.firmware.empty()) out += ",\"sw_version\":" + json_string(identity.firmware);
  return out + "}";
}

std::string origin_block(std::string_view version) {
  return "\"origin\":{\"name\":\"dialwise\",\"sw_version\":" + json_string(std::string(version)) +
         "}";
}

}  // namespace

// The number of comma-separated fields decides their meaning. Four or more start with the maker,
// and those past the fourth are dropped; three lack it, so the argument fills in; fewer are taken
// together as the model.
MeterIdentity meter_identity(std::string_view ident, std::string_view maker) {
  std::vector<std::string> fields;
  for (;;) {
    const size_t comma = ident.find(',');
    fields.push_back(trimmed(ident.substr(0, comma)));
    // The check comes after the push, so even an empty identification leaves one field and
    // fields[0] exists.
    if (comma == std::string_view::npos) break;
    ident.remove_prefix(comma + 1);
  }
  MeterIdentity identity;
  if (fields.size() >= 4) {
    identity = {fields[0], fields[1], fields[2], fields[3]};
  } else if (fields.size() == 3) {
    identity = {std::string(maker), fields[0], fields[1], fields[2]};
  } else {
    identity.maker = std::string(maker);
    identity.model = trimmed(fields.size() == 1 ? fields[0] : fields[0] + "," + fields[1]);
  }
  return identity;
}

// Maker "AB", model "C-1" and no serial give "ab_c_1". The firmware is left out, so updating it
// keeps the topics and unique_ids. No "/", "+" or "#" can get through into a topic.
std::string meter_id(const MeterIdentity& identity) {
  std::string id = id_text(identity.maker + " " + identity.model + " " + identity.serial, 64);
  return id.empty() ? "meter" : id;
}

// The key follows from unit, mode and display alone, so the client finds a sensor again by it. "V"
// with mode "DC" gives "voltage_dc", or "secondary_voltage_dc" named "Secondary voltage DC".
std::optional<MqttSensor> sensor_for(const DisplaySnapshot& display, bool secondary) {
  if (display.unit.empty()) return std::nullopt;
  MqttSensor sensor;
  sensor.unit = display.unit;
  sensor.mode = display.mode;
  sensor.secondary = secondary;
  std::string key;
  std::string name;
  bool known = false;
  for (const Quantity& q : kQuantities) {
    if (q.unit != display.unit) continue;
    known = true;
    sensor.device_class = std::string(q.device_class);
    key = std::string(q.key);
    name = std::string(q.name);
  }
  if (!known) {
    // A unit the program does not know: its own sensor, named after it, no class.
    const std::string unit_id = id_text(cp437_to_utf8(display.unit), 24);
    // The client caps unknown sensors by this "unit_" together with the empty class. A unit
    // without letters or digits becomes "unit_other".
    key = "unit_" + (unit_id.empty() ? std::string("other") : unit_id);
    name = "Reading in " + display.unit;
  }
  if (!display.mode.empty()) {
    key += "_" + id_text(display.mode, 16);
    name += " " + display.mode;
  }
  if (secondary) {
    key = "secondary_" + key;
    // Setting bit 0x20 lowers an ASCII capital ("V" 0x56 to "v" 0x76); every name built above
    // starts with one.
    name =
        "Secondary " +
        (name.empty() ? name : std::string(1, static_cast<char>(name[0] | 0x20)) + name.substr(1));
  }
  sensor.key = key;
  sensor.name = name;
  return sensor;
}

// Home Assistant takes "None" as an unknown value; an infinity or NaN would otherwise go out as
// text that is no number.
std::string sensor_value(const DisplaySnapshot& display) {
  if (display.overload || !display.value || !std::isfinite(*display.value)) return "None";
  return number_text(*display.value);
}

// These must match quality_name's words; in any other state the client marks every sensor offline.
bool state_is_live(std::string_view state) {
  return state == "fresh" || state == "overload" || state == "hold";
}

MqttTopics::MqttTopics(std::string meter, std::string prefix)
    : id(std::move(meter)), discovery_prefix(std::move(prefix)) {}

std::string MqttTopics::config(const std::string& key) const {
  return discovery_prefix + "/sensor/dialwise_" + id + "_" + key + "/config";
}

std::string sensor_config(const MqttTopics& topics, const MeterIdentity& identity,
                          const MqttSensor& sensor, std::string_view version) {
  std::string out = "{\"name\":" + json_string(sensor.name);
  out += ",\"unique_id\":" + json_string("dialwise_" + topics.id + "_" + sensor.key);
  out += ",\"state_topic\":" + json_string(topics.sensor(sensor.key));
  out += ",\"availability\":[{\"topic\":" + json_string(topics.availability()) +
         "},{\"topic\":" + json_string(topics.sensor_availability(sensor.key)) + "}]";
  // Both topics must say "online". The broker's will changes only the first, which is enough to
  // make every sensor unavailable when the program dies.
  out += ",\"availability_mode\":\"all\"";
  out += ",\"json_attributes_topic\":" + json_string(topics.sensor_attributes(sensor.key));
  if (!sensor.device_class.empty()) out += ",\"device_class\":" + json_string(sensor.device_class);
  out += ",\"unit_of_measurement\":" + json_string(sensor.unit);
  out += ",\"state_class\":\"measurement\",";
  out += device_block(topics, identity) + "," + origin_block(version);
  return out + "}";
}

std::string state_config(const MqttTopics& topics, const MeterIdentity& identity,
                         std::string_view version) {
  std::string out = "{\"name\":\"Reading state\"";
  out += ",\"unique_id\":" + json_string("dialwise_" + topics.id + "_state");
  out += ",\"state_topic\":" + json_string(topics.state());
  // Only the program's availability counts here, so the state can still be read while the sensors
  // are offline.
  out += ",\"availability_topic\":" + json_string(topics.availability());
  out += ",\"device_class\":\"enum\",\"options\":[";
  bool first = true;
  // Built from the same names as the published state, since Home Assistant refuses an enum value
  // missing from the options.
  for (const ReadingQuality quality : kQualities) {
    out += std::string(first ? "" : ",") + "\"" + quality_name(quality) + "\"";
    first = false;
  }
  out += "],";
  out += device_block(topics, identity) + "," + origin_block(version);
  return out + "}";
}

// Both values are fixed for a key, so they are sent with the config and not with each reading.
std::string sensor_attributes(const MqttSensor& sensor) {
  return "{\"mode\":" + json_string(sensor.mode) + ",\"display\":\"" +
         (sensor.secondary ? "secondary" : "primary") + "\"}";
}

}  // namespace dialwise
