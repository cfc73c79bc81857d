// The snapshot's two texts. Numbers are written by to_chars in their shortest form
// that reads back to the same double, the same under any locale.
#include "web/reading_snapshot.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/app_state.h"
#include "base/cp437.h"
#include "base/time_text.h"
#include "readings/limits.h"
#include "readings/reading_run.h"
#include "readings/shown_value.h"

namespace dialwise {
namespace {

// The shortest digits that read back to the same double; without an exponent for the
// sizes a meter shows (0.0001 rather than 1e-04), with one beyond them.
std::string number(double value) {
  // Ample for both forms: fixed notation is used only from 1e-12 up to 1e15, where the shortest
  // digits and their leading zeros take a few dozen bytes.
  char text[400];
  const double size = std::fabs(value);
  // Zero is named separately because it lies below the lower bound and would otherwise be written
  // with an exponent.
  const bool plain = size == 0 || (size >= 1e-12 && size < 1e15);
  const auto result =
      std::to_chars(text, text + sizeof text, value,
                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  // to_chars writes no terminating zero, so the end of the text comes from the returned pointer.
  return std::string(text, result.ptr);
}

}  // namespace

std::string json_number(double value) { return number(value); }

namespace {

// ---- JSON ----

void add_display(std::string& out, const char* name, const std::optional<DisplaySnapshot>& d) {
  // Writes the key and its value without a comma on either side; reading_json places the
  // separators.
  out += std::string("\"") + name + "\":";
  if (!d) {
    out += "null";
    return;
  }
  out += "{\"text\":" + json_string(d->text);
  // A display without a number, such as an overload, keeps its text but gets null here, so a
  // reader cannot take it for zero.
  out += ",\"value\":" + (d->value ? number(*d->value) : std::string("null"));
  out += ",\"unit\":" + json_string(d->unit);
  out += ",\"prefix\":" + json_string(d->prefix);
  out += ",\"mode\":" + json_string(d->mode);
  out += std::string(",\"overload\":") + (d->overload ? "true" : "false") + "}";
}

void add_statistics(std::string& out, const StatisticsSnapshot& s) {
  // With no counted reading the four figures are still at their start values, so null is written
  // instead. The overloads are counted apart and are written even then.
  auto value_or_null = [&](double v) { return s.count > 0 ? number(v) : std::string("null"); };
  out += "\"statistics\":{\"unit\":" + json_string(s.unit) + ",\"mode\":" + json_string(s.mode);
  out += ",\"count\":" + std::to_string(s.count);
  out += ",\"minimum\":" + value_or_null(s.minimum);
  out += ",\"maximum\":" + value_or_null(s.maximum);
  out += ",\"mean\":" + value_or_null(s.mean);
  out += ",\"standard_deviation\":" + value_or_null(s.standard_deviation);
  out += ",\"overloads\":" + std::to_string(s.overloads) + "}";
}

// Starts with its own comma, unlike add_display and add_statistics, because it is appended only
// when limits are set and directly follows the statistics object.
void add_alarm(std::string& out, const AlarmSnapshot& a) {
  // A band may have one side only; the other side is then null.
  auto limit = [](const std::optional<double>& v) { return v ? number(*v) : std::string("null"); };
  out += ",\"alarm\":" + json_string(a.alarm);
  out += ",\"limits\":{\"low\":" + limit(a.low) + ",\"high\":" + limit(a.high);
  out += ",\"unit\":" + json_string(a.unit);
  out += ",\"crossings\":" + std::to_string(a.crossings);
  out += ",\"outside_seconds\":" + number(a.outside_seconds) + "}";
}

// ---- Prometheus ----

struct Quantity {
  std::string_view unit;
  std::string_view name;
};
// The ohm sign is a single code page 437 byte. The terminating zero lets the array convert to a
// string_view like the literals beside it.
constexpr char kOhm[] = {kOhmByte, '\0'};
constexpr Quantity kQuantities[] = {
    {"V", "voltage"},
    {"A", "current"},
    {"Hz", "frequency"},
    {kOhm, "resistance"},
};

// Compares the whole unit exactly, so it must come without its prefix: "V" gives "voltage", while
// "mV" or an empty unit gives "other".
std::string_view quantity_of(const std::string& unit) {
  for (const Quantity& q : kQuantities) {
    if (q.unit == unit) return q.name;
  }
  return "other";
}

// "AC+DC" becomes "ac+dc"; bytes other than A-Z stay as they are, and the caller still has to pass
// the result through label_value.
std::string mode_label(const std::string& mode) {
  std::string label;
  for (char c : mode) label += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return label;
}

// The text in double quotes, as JSON strings and Prometheus label values write it: a
// quote or a backslash gets a backslash; `special` writes its own form of the bytes it
// takes (and returns true); printable ASCII passes; any other byte is its code page 437
// character in UTF-8.
template <typename Special>
std::string quoted(const std::string& cp437, Special special) {
  std::string out = "\"";
  for (const char byte : cp437) {
    // Plain char may be signed. Without this the ohm byte 234 would be negative, compare as less
    // than 0x20 and be taken for a control byte.
    const auto b = static_cast<unsigned char>(byte);
    // Comes before `special`, so the two callers need not handle these two bytes themselves.
    if (b == '"' || b == '\\') {
      out += '\\';
      out += byte;
    } else if (!special(b, out)) {
      if (b >= 0x20 && b < 0x7F) {
        out += byte;
      } else {
        append_utf8(out, cp437_to_unicode(b));
      }
    }
  }
  return out + "\"";
}

// The format wants these lines ahead of the family's samples, so call this once per name before
// appending any. The help text is written unescaped and must hold no backslash or line feed.
void family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n";
  out += std::string("# TYPE ") + name + " " + type + "\n";
}

}  // namespace

std::string json_string(const std::string& cp437) {
  return quoted(cp437, [](unsigned char b, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    // False hands the byte back to quoted(), which writes it as ASCII or UTF-8. Byte 127 is
    // escaped together with those below 0x20.
    if (b >= 0x20 && b != 0x7F) return false;
    out += "\\u00";
    out += kHex[b >> 4];
    out += kHex[b & 15];
    return true;
  });
}

std::string label_value(const std::string& cp437) {
  return quoted(cp437, [](unsigned char b, std::string& out) {
    if (b != '\n') return false;
    out += "\\n";
    return true;
  });
}

// Primary and secondary are always present as keys, null when there is no display, whereas alarm,
// limits, scaled and relative are left out entirely when unset.
std::string reading_json(const ReadingSnapshot& s) {
  // Appended piece by piece: no temporary is put in front of another.
  std::string out = "{\"sequence\":";
  out += std::to_string(s.sequence);
  out += ",\"time\":";
  if (s.time) {
    out += '"';
    out += iso8601_text(*s.time);
    out += '"';
  } else {
    out += "null";
  }
  out += ",\"ident\":" + json_string(s.ident);
  out += ",\"port\":" + json_string(s.port) + ",";
  add_display(out, "primary", s.primary);
  out += ",";
  add_display(out, "secondary", s.secondary);
  out += std::string(",\"stale\":") + (s.stale ? "true" : "false");
  out += std::string(",\"state\":\"") + quality_name(s.state) + "\",";
  add_statistics(out, s.statistics);
  if (s.alarm) add_alarm(out, *s.alarm);
  if (s.scaled) {
    out += ",";
    add_display(out, "scaled", s.scaled);
  }
  if (s.relative) {
    out += ",";
    add_display(out, "relative", s.relative);
  }
  return out + "}\n";
}

std::string metrics_text(const ReadingSnapshot& s) {
  std::string out;
  // Pointers into the snapshot, so no display is copied; each loop needs one dereference for the
  // optional and another for its content.
  const std::pair<const char*, const std::optional<DisplaySnapshot>*> displays[] = {
      {"primary", &s.primary}, {"secondary", &s.secondary}};
  // A reading no longer current is not served as a sample: while the state is stale
  // or the link is lost, the reading's series stop (dialwise_up and dialwise_state
  // tell why).
  const bool current = s.state != ReadingQuality::stale && s.state != ReadingQuality::link_lost;
  family(out, "dialwise_reading", "gauge",
         "The meter's reading in base SI units (volts, amperes, hertz, ohms).");
  for (const auto& [name, display] : displays) {
    if (!current || !*display || !(*display)->value) continue;  // no reading, or OL: no sample
    const DisplaySnapshot& d = **display;
    out += std::string("dialwise_reading{display=\"") + name + "\",quantity=\"" +
           std::string(quantity_of(d.unit)) + "\"";
    // A display without a mode gets no mode label at all.
    if (!d.mode.empty()) out += ",mode=" + label_value(mode_label(d.mode));
    out += "} " + number(*d.value) + "\n";
  }
  family(out, "dialwise_overload", "gauge", "1 while the display shows an overload (OL), else 0.");
  for (const auto& [name, display] : displays) {
    // An overloaded display has no dialwise_reading sample but does get one here with the value 1,
    // which tells OL apart from a missing display.
    if (!current || !*display) continue;
    out += std::string("dialwise_overload{display=\"") + name + "\"} " +
           ((*display)->overload ? "1" : "0") + "\n";
  }
  family(out, "dialwise_readings_total", "counter", "Readings received since the program started.");
  out += "dialwise_readings_total " + std::to_string(s.sequence) + "\n";
  family(out, "dialwise_last_reading_timestamp_seconds", "gauge",
         "When the last reading arrived, in seconds since 1970-01-01 UTC.");
  if (s.time) {
    const int64_t ms = s.time->unix_ms;
    // Adding 1000 and dropping the first digit keeps the leading zeros: 7 ms gives 1007, then
    // "007". Without it, 7 ms would read as seven tenths.
    const std::string fraction = std::to_string(1000 + (ms % 1000 + 1000) % 1000).substr(1);
    out += "dialwise_last_reading_timestamp_seconds " + std::to_string(ms / 1000) + "." + fraction +
           "\n";
  }
  family(out, "dialwise_stale", "gauge",
         "1 when no reading came for 3 seconds or the meter's port hung up, else 0.");
  out += std::string("dialwise_stale ") + (s.stale ? "1" : "0") + "\n";
  family(out, "dialwise_up", "gauge",
         "1 while readings come from the meter, 0 when they stopped or its port hung up.");
  // Overload and hold count as up; only stale and link_lost give 0.
  out += std::string("dialwise_up ") + (current ? "1" : "0") + "\n";
  family(out, "dialwise_state", "gauge",
         "1 for the reading's state (fresh, stale, overload, link_lost, hold), 0 for the others.");
  // Every state in kQualities gets a sample, so the series of a state just left falls to 0 instead
  // of vanishing.
  for (const ReadingQuality q : kQualities) {
    out += std::string("dialwise_state{state=\"") + quality_name(q) + "\"} " +
           (q == s.state ? "1" : "0") + "\n";
  }
  family(out, "dialwise_meter_info", "gauge", "The meter's identification and port.");
  // The value is a constant 1; the information is in the labels, which hold outside text and so
  // need label_value.
  out += "dialwise_meter_info{ident=" + label_value(s.ident) + ",port=" + label_value(s.port) +
         "} 1\n";
  if (s.alarm) {
    family(out, "dialwise_alarm", "gauge",
           "1 while the primary reading is outside its limit on that side (an overload is "
           "high), else 0.");
    // Both sides are written each time, so an alarm of "none" shows as two zeros.
    out += std::string("dialwise_alarm{limit=\"high\"} ") + (s.alarm->alarm == "high" ? "1" : "0") +
           "\n";
    out += std::string("dialwise_alarm{limit=\"low\"} ") + (s.alarm->alarm == "low" ? "1" : "0") +
           "\n";
    family(out, "dialwise_alarm_crossings_total", "counter",
           "Times the primary reading left its limits since they were set or reset.");
    out += "dialwise_alarm_crossings_total " + std::to_string(s.alarm->crossings) + "\n";
    family(out, "dialwise_alarm_outside_seconds_total", "counter",
           "Time the primary reading spent outside its limits since they were set or reset.");
    out += "dialwise_alarm_outside_seconds_total " + number(s.alarm->outside_seconds) + "\n";
  }
  const std::pair<const char*, const std::optional<DisplaySnapshot>*> derived[] = {
      {"dialwise_scaled_reading", &s.scaled}, {"dialwise_relative_reading", &s.relative}};
  for (const auto& [name, display] : derived) {
    if (!*display) continue;
    // Compares addresses, not contents: it asks which entry of the table this is, to choose the
    // help text.
    const bool scaled = display == &s.scaled;
    family(out, name, "gauge",
           scaled ? "The primary reading scaled into the user's unit (--scale)."
                  : "The primary reading less the zero the user took (REL).");
    if (!(*display)->value) continue;  // OL: no sample
    out += std::string(name) + "{unit=" + label_value((*display)->unit) + "} " +
           number(*(*display)->value) + "\n";
  }
  return out;
}

// The caller passes the time, and staleness, state and time outside the limits are all worked out
// for that same moment.
ReadingSnapshot current_snapshot(int64_t now_ms) {
  const ReadingRun& run = reading_run();
  ReadingSnapshot s;
  const Reading& last = run.last();
  s.sequence = last.sequence;
  // Before the first reading there is no arrival time to tell, so the field stays empty and the
  // JSON says null.
  if (s.sequence > 0) s.time = last.arrived_wall;
  s.ident = APP.IDENT.starts_with(" ") ? APP.IDENT.substr(1) : APP.IDENT;
  s.port = APP.PORT;
  auto display = [&](const DisplayReading& d) -> std::optional<DisplaySnapshot> {
    // Before the first reading, or for a display the meter does not show, there is nothing to
    // report, not even an empty text.
    if (s.sequence == 0 || !d.present) return std::nullopt;
    // Filled by position, so the order must follow the fields of DisplaySnapshot. The unit is the
    // base unit, matching the value, and the prefix is kept apart.
    return DisplaySnapshot{d.text, d.value, d.base_unit, d.prefix, d.mode, d.overload};
  };
  s.primary = display(last.primary);
  s.secondary = display(last.secondary);
  s.stale = run.stale(now_ms);
  s.state = current_quality(now_ms);
  const RunStatistics& st = run.statistics();
  // Also filled by position: the last four are all doubles, so swapping two would compile and
  // silently mislabel them.
  s.statistics = {run.unit(),   run.mode(),   st.count(), st.overloads(),
                  st.minimum(), st.maximum(), st.mean(),  st.standard_deviation()};
  const AlarmBand& band = alarm_band();
  // Without limits the optional stays empty, which is what keeps the alarm out of both texts.
  if (band.active()) {
    // The milliseconds become a double before the division, so 2500 ms gives 2.5 seconds and not
    // 2.
    s.alarm = AlarmSnapshot{alarm_name(band.alarm()),
                            band.low(),
                            band.high(),
                            band.unit(),
                            band.crossings(),
                            static_cast<double>(band.outside_ms(now_ms)) / 1000.0};
  }
  // Both derived displays come from the primary alone and each has its own condition, so either,
  // both or neither may be set.
  if (s.sequence > 0 && last.primary.present) {
    if (scale_applies(last.primary)) s.scaled = display(scaled_display(last.primary));
    if (zero_applies(last.primary)) s.relative = display(shown_display(last.primary));
  }
  return s;
}

}  // namespace dialwise
