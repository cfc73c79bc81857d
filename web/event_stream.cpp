// The subscribers' table and their queues.
#include "web/event_stream.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/app_state.h"
#include "base/program_state.h"
#include "platform/services.h"
#include "readings/reading_run.h"
#include "web/history_routes.h"
#include "web/reading_snapshot.h"
#include "web/request_route.h"

namespace dialwise {
namespace {

struct Subscriber {
  int handle = 0;
  std::string queue;      // what its socket has not taken yet
  uint64_t next = 0;      // the sequence number of the next reading it is to get
  bool live = false;      // it has had every reading held: it gets each as it comes
  int64_t queued_ms = 0;  // when something was last queued for it
  ReadingQuality told = ReadingQuality::stale;  // the state it was last told
  int64_t checked_ms = 0;                       // when its side was last read
};

// How often a subscriber's side is read to see whether it has gone. Between checks a
// client that went shows when a send to it fails; the loop does not wake for it.
constexpr int64_t kGoneCheckMs = 1000;

std::vector<Subscriber> g_subscribers;
std::string g_run;
const StateReset g_reset([] {
  g_subscribers.clear();
  g_run.clear();
});

void drop(Subscriber& s) {
  if (s.handle != 0) platform::sockets().close(s.handle);
  s.handle = 0;
}

// Queues the readings it has not had: all of them when it is live, else up to
// kCatchUpBytes; a gap event first when the history lost some.
void feed(Subscriber& s, std::map<uint64_t, std::string>& made, int64_t now_ms) {
  const ReadingHistory& h = reading_history();
  if (h.newest() == 0 || s.next > h.newest()) {
    s.live = true;
    return;
  }
  if (s.next < h.oldest()) {
    s.queue += gap_event(s.next, h.oldest() - 1);
    s.next = h.oldest();
  }
  const std::string ident = current_ident();
  while (s.next <= h.newest() && (s.live || s.queue.size() < kCatchUpBytes)) {
    auto found = made.find(s.next);
    if (found == made.end()) {
      const HistoryEntry* e = h.find(s.next);
      found = made.emplace(s.next, e ? reading_event(*e, stream_run(), ident, APP.PORT) : "").first;
    }
    s.queue += found->second;
    ++s.next;
    s.queued_ms = now_ms;
  }
  if (s.next > h.newest()) s.live = true;
}

}  // namespace

std::string event_stream_head() {
  std::string head;
  head += "HTTP/1.1 200 OK" + CRLF;
  head += "Server: zq" + CRLF;
  head += "Content-Type: text/event-stream; charset=utf-8" + CRLF;
  head += "Cache-Control: no-store" + CRLF;
  head += "X-Accel-Buffering: no" + CRLF;  // a proxy passes each event on at once
  head += "Connection: close" + CRLF;
  head += CRLF;
  head += "retry: " + std::to_string(kRetryMs) + "\n\n";
  return head;
}

std::string reading_event(const HistoryEntry& entry, const std::string& run,
                          const std::string& ident, const std::string& port) {
  std::string json = reading_json(snapshot_of(entry, ident, port));
  if (!json.empty() && json.back() == '\n') json.pop_back();
  return "id: " + std::to_string(entry.sequence) + "/" + run + "\ndata: " + json + "\n\n";
}

std::string state_event(ReadingQuality state, uint64_t sequence) {
  return std::string("event: state\ndata: {\"state\":\"") + quality_name(state) +
         "\",\"sequence\":" + std::to_string(sequence) + "}\n\n";
}

std::string gap_event(uint64_t first_missing, uint64_t last_missing) {
  return "event: gap\ndata: {\"first_missing\":" + std::to_string(first_missing) +
         ",\"last_missing\":" + std::to_string(last_missing) + "}\n\n";
}

std::optional<uint64_t> resume_after(std::optional<std::string_view> id, const std::string& run) {
  if (!id || id->empty() || id->size() > 64) return std::nullopt;
  const size_t slash = id->find('/');
  const std::string_view number = id->substr(0, slash);
  if (number.empty() || number.size() > 20) return std::nullopt;
  uint64_t sequence = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (sequence > (UINT64_MAX - digit) / 10) return std::nullopt;
    sequence = sequence * 10 + digit;
  }
  if (slash == std::string_view::npos || id->substr(slash + 1) == run) return sequence;
  return 0;  // another run's reading: this run's are all new to the client
}

const std::string& stream_run() {
  if (g_run.empty()) g_run = std::to_string(platform::clock().wall_time().unix_ms);
  return g_run;
}

bool adopt_subscriber(int handle, const std::string& request, int64_t now_ms) {
  if (g_subscribers.size() >= kSubscriberTable) return false;
  Subscriber s;
  s.handle = handle;
  s.queue = event_stream_head();
  const ReadingHistory& h = reading_history();
  const std::optional<uint64_t> after =
      resume_after(request_header(request, "Last-Event-ID"), stream_run());
  s.next = after && *after < h.newest() ? *after + 1 : h.newest() + 1;
  s.live = s.next > h.newest();
  s.told = current_quality(now_ms);
  s.queue += state_event(s.told, reading_run().readings());
  s.queued_ms = now_ms;
  s.checked_ms = now_ms - kGoneCheckMs;  // read at once: a client may have gone already
  g_subscribers.push_back(std::move(s));
  return true;
}

void service_subscribers(int64_t now_ms) {
  if (g_subscribers.empty()) return;
  platform::Sockets& net = platform::sockets();
  std::map<uint64_t, std::string> made;  // each reading's event, built once a pass
  const ReadingQuality state = current_quality(now_ms);
  for (Subscriber& s : g_subscribers) {
    // A subscriber says nothing after its request; its end (or failure) drops it.
    if (now_ms - s.checked_ms >= kGoneCheckMs) {
      s.checked_ms = now_ms;
      if (net.receive(s.handle, 4096).ended) {
        drop(s);
        continue;
      }
    }
    feed(s, made, now_ms);
    if (s.told != state) {
      s.told = state;
      s.queue += state_event(state, reading_run().readings());
      s.queued_ms = now_ms;
    }
    if (s.queue.empty() && now_ms - s.queued_ms >= kKeepAliveMs) {
      s.queue = ": keep-alive\n\n";
      s.queued_ms = now_ms;
    }
    if (!s.queue.empty()) {
      const long taken = net.send_some(s.handle, s.queue);
      if (taken < 0) {
        drop(s);
        continue;
      }
      s.queue.erase(0, static_cast<size_t>(taken));
    }
    if (s.queue.size() > kSubscriberBacklogBytes) drop(s);
  }
  std::erase_if(g_subscribers, [](const Subscriber& s) { return s.handle == 0; });
}

void add_subscriber_waits(platform::WaitSet& set, int64_t now_ms) {
  if (g_subscribers.empty()) return;
  platform::Sockets& net = platform::sockets();
  const ReadingHistory& h = reading_history();
  const ReadingQuality state = current_quality(now_ms);
  for (const Subscriber& s : g_subscribers) {
    if (s.told != state) set.due_at(now_ms);
    if (!s.queue.empty()) net.add_waits(s.handle, false, true, set);
    set.due_at(s.queued_ms + kKeepAliveMs);
    if (s.queue.empty() && s.next <= h.newest()) set.due_at(now_ms);  // more to catch up
  }
  // The state changes without a reading: the reading turns stale, the hold is taken.
  const ReadingRun& run = reading_run();
  if (run.link_up() && !run.stale(now_ms)) set.due_at(run.stale_from_ms());
}

void close_subscribers() {
  for (Subscriber& s : g_subscribers) drop(s);
  g_subscribers.clear();
}

size_t subscriber_count() { return g_subscribers.size(); }

}  // namespace dialwise
