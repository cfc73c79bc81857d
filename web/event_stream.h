// GET /events: the readings as Server-Sent Events. Each reading is one event the pass
// it is taken, "id: <sequence>/<run>" and "data:" the /reading.json object it had;
// "event: state" tells each change of the reading's state (and the state at once to
// a newcomer); "event: gap" tells a resuming client which readings the history no
// longer holds; a comment every kKeepAliveMs keeps proxies from closing the stream.
//
// The run in an id is the moment the program started, so a client that comes back
// after the program restarted (its Last-Event-ID names another run) is given this
// run's readings from its first on; a bare sequence number is taken as this run's.
//
// Subscribers live in their own table, apart from the web server's connection table.
// Nothing waits for them: each gets what its socket takes now, the rest stays queued;
// one whose queue passes kSubscriberBacklogBytes is dropped. A resuming client is fed
// from the history a piece at a time, as its socket takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/waiting.h"
#include "readings/reading_history.h"
#include "readings/reading_quality.h"

namespace dialwise {

inline constexpr size_t kSubscriberTable = 32;
inline constexpr size_t kSubscriberBacklogBytes = 256 * 1024;
inline constexpr int64_t kKeepAliveMs = 15'000;
// How much of the history a resuming client gets queued at a time.
inline constexpr size_t kCatchUpBytes = 64 * 1024;
// What a browser waits before it connects again after the stream broke.
inline constexpr int kRetryMs = 1000;

// The texts of the stream (pure).
std::string event_stream_head();  // the HTTP head and the retry field
std::string reading_event(const HistoryEntry& entry, const std::string& run,
                          const std::string& ident, const std::string& port);
std::string state_event(ReadingQuality state, uint64_t sequence);
std::string gap_event(uint64_t first_missing, uint64_t last_missing);

// From a Last-Event-ID: the last sequence number the client has of this run (0 when
// the id names another run); nullopt when there is no id or it is not one of ours, so
// the client starts with the next reading.
std::optional<uint64_t> resume_after(std::optional<std::string_view> last_event_id,
                                     const std::string& run);

// This program's run, as the ids carry it.
const std::string& stream_run();

// Takes the connection of a GET /events request (its head already read) as a
// subscriber. False when the table is full: the caller answers and closes it.
bool adopt_subscriber(int handle, const std::string& request, int64_t now_ms);

// Once a pass, after the pass's readings were taken: queues their events, state
// changes and keep-alives, and hands each subscriber what its socket takes.
void service_subscribers(int64_t now_ms);

void add_subscriber_waits(platform::WaitSet& set, int64_t now_ms);

// Closes every subscriber (the main loop's end).
void close_subscribers();

size_t subscriber_count();

}  // namespace dialwise
