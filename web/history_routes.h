// /readings.json and /readings.csv: the readings of the history, oldest first, after
// a sequence number. The query is "since=SEQ" (readings with a greater number; 0 or
// none: from the oldest held) and "limit=N" (at most N readings, 1..kHistoryReadings,
// kDefaultHistoryLimit when not given), in any order, each at most once; anything
// else is refused with a one-line reason. The builders are pure over the history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "readings/reading_history.h"
#include "web/reading_snapshot.h"

namespace dialwise {

inline constexpr size_t kDefaultHistoryLimit = 1000;

struct HistoryQuery {
  uint64_t since = 0;
  size_t limit = kDefaultHistoryLimit;
  bool operator==(const HistoryQuery&) const = default;
};

// The query (the text after "?", without it); nullopt with `reason` set when it is
// malformed.
std::optional<HistoryQuery> parse_history_query(std::string_view query, std::string& reason);

// A reading of the history as /reading.json tells it (never stale: it is told as it
// came), with the meter's identification and port of now.
ReadingSnapshot snapshot_of(const HistoryEntry& entry, const std::string& ident,
                            const std::string& port);

// {"oldest":O,"newest":N,"readings":[<the /reading.json object of each>]}, one line.
std::string history_json(const ReadingHistory& history, const HistoryQuery& query,
                         const std::string& ident, const std::string& port);

// UTF-8 CSV with CR LF line ends: a header, then one record per reading. The reading
// log's columns (Rec, Date, Time, Val1, Unit1, Val2, Unit2; Rec is the sequence
// number), then ISO 8601 time with milliseconds, sequence, each display's mode,
// number in base units and base unit, and the state.
std::string history_csv(const ReadingHistory& history, const HistoryQuery& query);

// The ident and port of the running program, as the snapshots name them.
std::string current_ident();

}  // namespace dialwise
