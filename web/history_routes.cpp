// The history routes' query, and the JSON and CSV of the readings it asks for.
#include "web/history_routes.h"

#include <charconv>

#include "base/app_state.h"
#include "base/cp437.h"
#include "base/time_text.h"

namespace dialwise {
namespace {

// A decimal number of 1 to 20 digits that fits 64 bits.
std::optional<uint64_t> digits(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  // Twenty digits can still exceed 64 bits: 18446744073709551615 is accepted, while
  // 99999999999999999999 comes back as out of range and is refused. Leading zeros pass, so "007"
  // is 7.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The readings the query asks for: first and last sequence numbers (first > last
// when none).
std::pair<uint64_t, uint64_t> span_of(const ReadingHistory& h, const HistoryQuery& q) {
  // Newest 0 means the history is empty. Returning here also keeps since + 1 below from wrapping
  // when since is the largest 64-bit number.
  if (h.newest() == 0 || q.since >= h.newest()) return {1, 0};
  // A since older than the history starts at the oldest reading held, so the lost ones are skipped
  // without an error.
  const uint64_t first = q.since < h.oldest() ? h.oldest() : q.since + 1;
  // The limit keeps the oldest readings of the range, so a client can page forward with since set
  // to the last one it got. With newest 20, since 8 and limit 4, first is 9, 12 readings are
  // waiting and last becomes 12.
  const uint64_t last = h.newest() - first + 1 > q.limit ? first + q.limit - 1 : h.newest();
  return {first, last};
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c". Testing after the conversion works because UTF-8 bytes above
// ASCII never equal one of these characters.
std::string csv_text(const std::string& cp437) {
  std::string utf8 = cp437_to_utf8(cp437);
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string quoted = "\"";
  for (const char c : utf8) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// A display that is absent or has no number gives an empty field, which keeps the columns in place
// and can't be mistaken for a measured zero.
std::string optional_number(const HistoryDisplay& d) {
  return d.present && d.has_value ? json_number(d.value) : std::string();
}

}  // namespace

// Cuts one parameter off the front per turn and stops at the first fault. An empty query gives the
// defaults, and reason is written only on refusal. Values are not percent-decoded, so "since=%31"
// is refused.
std::optional<HistoryQuery> parse_history_query(std::string_view query, std::string& reason) {
  HistoryQuery parsed;
  bool seen_since = false, seen_limit = false;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Without this test "since=5&" would leave an empty rest, end the loop and be accepted.
    if (amp != std::string_view::npos && query.empty()) {
      reason = "the query ends in '&'";
      return std::nullopt;
    }
    const size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (name == "since" || name == "limit") {
      // Repeats are refused even when both values agree, as in "limit=5&limit=5".
      bool& seen = name == "since" ? seen_since : seen_limit;
      if (seen) {
        reason = std::string(name) + " is given twice";
        return std::nullopt;
      }
      seen = true;
      const std::optional<uint64_t> number = digits(value);
      if (equals == std::string_view::npos || !number) {
        reason = std::string(name) + " must be a decimal number";
        return std::nullopt;
      }
      if (name == "since") {
        parsed.since = *number;
      } else if (*number < 1 || *number > kHistoryReadings) {
        reason = "limit must be from 1 to " + std::to_string(kHistoryReadings);
        return std::nullopt;
      } else {
        parsed.limit = static_cast<size_t>(*number);
      }
    } else {
      reason = pair.empty() ? "the query has an empty parameter"
                            : "unknown parameter (the query takes since and limit)";
      return std::nullopt;
    }
  }
  return parsed;
}

ReadingSnapshot snapshot_of(const HistoryEntry& e, const std::string& ident,
                            const std::string& port) {
  ReadingSnapshot s;
  s.sequence = e.sequence;
  s.time = e.arrived_wall;
  s.ident = ident;
  s.port = port;
  // An absent display becomes nullopt as a whole; one that is present without a number keeps its
  // text and units and only its value stays empty.
  auto display = [](const HistoryDisplay& d) -> std::optional<DisplaySnapshot> {
    if (!d.present) return std::nullopt;
    DisplaySnapshot out{d.text.str(),   std::nullopt, d.base_unit.str(),
                        d.prefix.str(), d.mode.str(), d.overload};
    if (d.has_value) out.value = d.value;
    return out;
  };
  s.primary = display(e.primary);
  s.secondary = display(e.secondary);
  s.stale = false;
  s.state = e.state;
  const HistoryStatistics& st = e.statistics;
  s.statistics = {st.unit.str(), st.mode.str(), st.count, st.overloads,
                  st.minimum,    st.maximum,    st.mean,  st.standard_deviation};
  // An inactive alarm leaves the field as constructed. The time outside the limits turns from
  // milliseconds into seconds: 1500 becomes 1.5.
  if (e.alarm.active) {
    s.alarm = AlarmSnapshot{alarm_name(e.alarm.alarm),
                            e.alarm.low,
                            e.alarm.high,
                            e.alarm.unit.str(),
                            e.alarm.crossings,
                            static_cast<double>(e.alarm.outside_ms) / 1000.0};
  }
  return s;
}

std::string history_json(const ReadingHistory& h, const HistoryQuery& q, const std::string& ident,
                         const std::string& port) {
  // These bounds describe the whole history, not the readings selected. A client can tell from
  // oldest that it missed some, and from newest that the limit left more to fetch.
  std::string out = "{\"oldest\":" + std::to_string(h.oldest()) +
                    ",\"newest\":" + std::to_string(h.newest()) + ",\"readings\":[";
  const auto [first, last] = span_of(h, q);
  for (uint64_t seq = first; seq <= last; ++seq) {
    const HistoryEntry* e = h.find(seq);
    if (!e) continue;
    if (seq != first) out += ',';
    std::string one = reading_json(snapshot_of(*e, ident, port));
    // A line end after each object would break the answer's single line.
    if (!one.empty() && one.back() == '\n') one.pop_back();
    out += one;
  }
  return out + "]}\n";
}

std::string history_csv(const ReadingHistory& h, const HistoryQuery& q) {
  std::string out =
      "Rec,Date,Time,Val1,Unit1,Val2,Unit2,ISOTime,Sequence,Mode1,Value1,BaseUnit1,Mode2,Value2,"
      "BaseUnit2,State\r\n";
  // An empty range leaves just the header row.
  const auto [first, last] = span_of(h, q);
  for (uint64_t seq = first; seq <= last; ++seq) {
    const HistoryEntry* e = h.find(seq);
    if (!e) continue;
    const LocalTime local = local_time_at(e->arrived_wall);
    const std::string number = std::to_string(e->sequence);
    out += number + "," + date_text(local) + "," + time_text(local) + ",";
    // Val1 and Val2 carry the text as displayed; the number in base units follows further on in
    // Value1 and Value2.
    out += csv_text(e->primary.text.str()) + "," + csv_text(e->primary.unit.str()) + ",";
    out += csv_text(e->secondary.text.str()) + "," + csv_text(e->secondary.unit.str()) + ",";
    out += iso8601_text(e->arrived_wall) + "," + number + ",";
    out += csv_text(e->primary.mode.str()) + "," + optional_number(e->primary) + "," +
           csv_text(e->primary.base_unit.str()) + ",";
    out += csv_text(e->secondary.mode.str()) + "," + optional_number(e->secondary) + "," +
           csv_text(e->secondary.base_unit.str()) + ",";
    out += std::string(quality_name(e->state)) + "\r\n";
  }
  return out;
}

// At most one leading space is removed.
std::string current_ident() { return APP.IDENT.starts_with(" ") ? APP.IDENT.substr(1) : APP.IDENT; }

}  // namespace dialwise
