// The web server: no thread and no loop of its own. Each call from the main loop
// opens the listener, or takes what the waiting connections sent, accepts new ones
// into the table and answers those whose request is whole or whose 100 ms are up.
// Nothing here ever waits: every socket call returns at once, and an answer that
// does not fit the connection's buffer goes out over the next passes.
#include "web/web_server.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/program_state.h"
#include "base/title_marks.h"
#include "identity/identity.h"
#include "platform/services.h"
#include "readings/reading_history.h"
#include "web/event_stream.h"
#include "web/history_routes.h"
#include "web/http_response.h"
#include "web/live_page.h"
#include "web/reading_page.h"
#include "web/reading_snapshot.h"
#include "web/request_route.h"

namespace dialwise {
namespace {

// An answer its client does not take within this time is dropped.
constexpr int64_t kAnswerTimeMs = 5000;
// The digit font served for the live page is read once, at most this large.
constexpr size_t kMaxFontBytes = 1 << 20;

struct Connection {
  int handle = 0;
  int64_t accepted_ms = 0;
  std::string request;
  bool client_done = false;  // the client closed its side (or the connection failed)
  bool answered = false;
  std::string answer;  // what is still to go out
  int64_t answered_ms = 0;
};

std::vector<Connection> g_connections;  // oldest first
std::optional<std::string> g_digit_font;
bool g_more_waiting = false;      // the last pass stopped at its limit of answers
int64_t g_listener_tried_ms = 0;  // when the last failed open of the listener was
bool g_failure_told = false;      // standard error heard why the listener failed
const StateReset g_reset([] {
  g_connections.clear();
  g_digit_font.reset();
  g_more_waiting = false;
  g_listener_tried_ms = 0;
  g_failure_told = false;
});

// A listener that cannot open is tried again every pass it is due; the user hears why
// once on standard error, and the title says so until it opens.
void open_listener() {
  platform::Sockets& net = platform::sockets();
  APP.WEBHOST = static_cast<int16_t>(net.open_listener(APP.WEBPORT));
  g_listener_tried_ms = platform::clock().monotonic_ms();
  if (APP.WEBHOST != 0) {
    title_marks().web_failure.clear();
    return;
  }
  std::string why = net.last_listener_failure();
  if (why.empty()) why = "cannot listen";
  title_marks().web_failure = why;
  if (g_failure_told) return;
  g_failure_told = true;
  std::fprintf(stderr, "%s: no web server on port %d: %s\n", APPNAME().c_str(),
               static_cast<int>(APP.WEBPORT), why.c_str());
}

const std::string& digit_font() {
  if (!g_digit_font) {
    g_digit_font = platform::files().read_whole(APP.PATH + "unit.ttf", kMaxFontBytes).value_or("");
  }
  return *g_digit_font;
}

// What a request gets. An empty one the 404 and anything not for one of our own
// paths the reading page.
std::string answer_to(const std::string& request, int64_t now_ms);

// HEAD gets GET's head without the body; a method the server does not serve, 405.
std::string answer_with_method(const std::string& request, int64_t now_ms) {
  if (request.empty()) return HTTPRESPONSE("", "text/html");
  switch (choose_route(request).method) {
    case Method::get:
      return answer_to(request, now_ms);
    case Method::head:
      return head_of(answer_to(request, now_ms));
    case Method::other:
      return http_method_not_allowed();
  }
  return answer_to(request, now_ms);
}

std::string answer_to(const std::string& request, int64_t now_ms) {
  if (request.empty()) return HTTPRESPONSE("", "text/html");
  const RouteChoice choice = choose_route(request);
  switch (choice.route) {
    case Route::page:
      return HTTPRESPONSE(BUILDHTML(), "text/html");
    case Route::reading_json:
      return HTTPRESPONSE(reading_json(current_snapshot(now_ms)), "application/json",
                          Caching::kNoStore);
    case Route::metrics:
      return HTTPRESPONSE(metrics_text(current_snapshot(now_ms)),
                          "text/plain; version=0.0.4; charset=utf-8", Caching::kNoStore);
    case Route::live:
      return HTTPRESPONSE(live_page(APPNAME(), choice.transparent), "text/html; charset=utf-8",
                          Caching::kNoStore);
    case Route::digit_font:
      return HTTPRESPONSE(digit_font(), "font/ttf", Caching::kNoStore);
    case Route::events:
      return event_stream_head();  // for HEAD: a GET becomes a subscriber
    case Route::readings_json:
    case Route::readings_csv: {
      std::string reason;
      const std::optional<HistoryQuery> query = parse_history_query(request_query(request), reason);
      if (!query) return http_error("400 Bad Request", reason);
      if (choice.route == Route::readings_csv) {
        return HTTPRESPONSE(history_csv(reading_history(), *query), "text/csv; charset=utf-8",
                            Caching::kNoStore);
      }
      return HTTPRESPONSE(history_json(reading_history(), *query, current_ident(), APP.PORT),
                          "application/json", Caching::kNoStore);
    }
  }
  return HTTPRESPONSE(BUILDHTML(), "text/html");
}

void take_request_bytes(Connection& c) {
  if (c.answered || c.client_done || c.request.size() >= kRequestKept) return;
  platform::Sockets::Received got =
      platform::sockets().receive(c.handle, kRequestKept - c.request.size());
  c.request += got.bytes;
  c.client_done = got.ended;
}

bool ready(const Connection& c, int64_t now_ms) {
  return c.client_done || c.request.size() >= kRequestKept || request_head_complete(c.request) ||
         now_ms - c.accepted_ms >= kRequestWaitMs;
}

// Hands over what the connection takes now; true when it is finished with (all
// sent, the client gone, or out of time).
bool send_more(Connection& c, int64_t now_ms) {
  if (c.handle == 0) return true;  // handed over to the event stream
  const long taken = platform::sockets().send_some(c.handle, c.answer);
  if (taken < 0) return true;
  c.answer.erase(0, static_cast<size_t>(taken));
  return c.answer.empty() || now_ms - c.answered_ms >= kAnswerTimeMs;
}

void answer(Connection& c, int64_t now_ms) {
  const RouteChoice choice = c.request.empty() ? RouteChoice{} : choose_route(c.request);
  if (choice.route == Route::events && choice.method == Method::get) {
    // The connection becomes a subscriber and leaves this table; a full table of
    // subscribers gets 503 (a browser's EventSource then gives up, and the live page
    // asks /reading.json instead).
    if (adopt_subscriber(c.handle, c.request, now_ms)) {
      c.handle = 0;
      c.answer.clear();
    } else {
      c.answer = http_error("503 Service Unavailable", "too many event subscribers");
    }
    c.answered = true;
    c.answered_ms = now_ms;
    return;
  }
  c.answer = answer_with_method(c.request, now_ms);
  c.answered = true;
  c.answered_ms = now_ms;
}

void close_finished(int64_t now_ms) {
  auto finished = [&](Connection& c) {
    if (!c.answered || !send_more(c, now_ms)) return false;
    if (c.handle != 0) platform::sockets().close(c.handle);
    return true;
  };
  g_connections.erase(std::remove_if(g_connections.begin(), g_connections.end(), finished),
                      g_connections.end());
}

// A full table makes room for a newcomer: the oldest connection still waiting is
// answered with what it sent so far; when every one is answered already and its
// answer is still going out, the oldest is dropped.
void make_room(int64_t now_ms, int& answers) {
  for (Connection& c : g_connections) {
    if (c.answered) continue;
    answer(c, now_ms);
    ++answers;
    close_finished(now_ms);
    if (g_connections.size() < kConnectionTable) return;
  }
  platform::sockets().close(g_connections.front().handle);
  g_connections.erase(g_connections.begin());
}

}  // namespace

int16_t CHECKWEB() {
  if (APP.WEBHOST == 0) {
    // A failed open gives 0 and is simply tried again on the next pass; a port held
    // by another program frees up by itself sooner or later.
    if (APP.WEBPORT > 0) open_listener();
    return kFalse;  // the call that opens the listener serves nothing
  }

  platform::Sockets& net = platform::sockets();
  const int64_t now_ms = platform::clock().monotonic_ms();
  int answers = 0;
  for (Connection& c : g_connections) take_request_bytes(c);

  g_more_waiting = false;
  for (int accepted = 0;; ++accepted) {
    const bool full = g_connections.size() >= kConnectionTable;
    if (accepted == kAnswersPerPass || (full && answers >= kAnswersPerPass)) {
      g_more_waiting = true;  // the backlog may hold more: the next pass comes at once
      break;
    }
    const int handle = net.accept(APP.WEBHOST);
    if (handle == 0) break;
    if (full) make_room(now_ms, answers);
    Connection fresh;
    fresh.handle = handle;
    fresh.accepted_ms = now_ms;
    g_connections.push_back(std::move(fresh));
    take_request_bytes(g_connections.back());
  }

  for (Connection& c : g_connections) {
    if (c.answered || !ready(c, now_ms)) continue;
    if (answers >= kAnswersPerPass) {
      g_more_waiting = true;
      break;
    }
    answer(c, now_ms);
    ++answers;
  }
  close_finished(now_ms);
  service_subscribers(now_ms);
  return answers > 0 ? kTrue : kFalse;
}

void close_web_listener() {
  close_subscribers();
  for (const Connection& c : g_connections) platform::sockets().close(c.handle);
  g_connections.clear();
  if (APP.WEBHOST != 0) {
    platform::sockets().close(APP.WEBHOST);
    APP.WEBHOST = 0;
  }
}

size_t open_web_connections() { return g_connections.size(); }

void add_web_waits(platform::WaitSet& set, int64_t now_ms) {
  if (APP.WEBHOST == 0) {
    if (APP.WEBPORT > 0) set.due_at(std::max(now_ms, g_listener_tried_ms + kListenerRetryMs));
    return;
  }
  if (g_more_waiting) set.due_at(now_ms);
  add_subscriber_waits(set, now_ms);
  platform::Sockets& net = platform::sockets();
  net.add_waits(APP.WEBHOST, true, false, set);
  for (const Connection& c : g_connections) {
    if (!c.answered) {
      // Its request's bytes, or its 100 ms.
      if (!c.client_done && c.request.size() < kRequestKept)
        net.add_waits(c.handle, true, false, set);
      set.due_at(c.accepted_ms + kRequestWaitMs);
    } else {
      // Room for the rest of its answer, or the end of its time.
      net.add_waits(c.handle, false, true, set);
      set.due_at(c.answered_ms + kAnswerTimeMs);
    }
  }
}

}  // namespace dialwise
