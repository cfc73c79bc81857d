// The web server's handling of whatever a client sends, through the fake sockets, with
// any reading on display: the first byte gives the length of a meter line that goes
// through the reply split, the rest is the request. The request comes twice: from a
// client that closes its side after it (answered in the first pass), and from one that
// stays silent (answered at once when its head is whole, else after the wait). No crash,
// and every response is one whole HTTP response on a closed connection: for GET (and
// anything that is no request line) one whose Content-Length is its body's, for HEAD
// the same head without the body, for any other method 405 with "Allow: GET, HEAD".
// The history routes answer 400 with a one-line reason exactly when their query does
// not parse, and a query that parses reads back the same from its own form; a GET of
// /events becomes a subscriber (its stream's head, the connection left open) unless
// its client has gone already.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/app_state.h"
#include "fuzz/fuzz_check.h"
#include "meter/decoding.h"
#include "tests/support/fake_services.h"
#include "readings/reading_history.h"
#include "readings/reading_run.h"
#include "web/event_stream.h"
#include "web/history_routes.h"
#include "web/request_route.h"
#include "web/web_server.h"

using namespace dialwise;

namespace {

// Whether the request asks a history route with a query that does not parse.
bool bad_history_query(const std::string& request) {
  if (request.empty()) return false;
  const Route route = choose_route(request).route;
  if (route != Route::readings_json && route != Route::readings_csv) return false;
  std::string reason;
  const std::optional<HistoryQuery> query = parse_history_query(request_query(request), reason);
  if (query) {
    // Its own form reads back the same.
    std::string again_reason;
    const std::string form =
        "limit=" + std::to_string(query->limit) + "&since=" + std::to_string(query->since);
    FUZZ_CHECK(parse_history_query(form, again_reason) == query);
    FUZZ_CHECK(query->limit >= 1 && query->limit <= kHistoryReadings);
    return false;
  }
  FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos);
  return true;
}

void check_response(const std::string& request, const testing::FakeSockets::Connection& served) {
  const bool events = !request.empty() && choose_route(request).route == Route::events &&
                      choose_route(request).method == Method::get;
  if (events) {
    // A subscriber: the stream's head, left open; or closed at once, its client gone.
    FUZZ_CHECK(served.closed ||
               served.written.rfind("HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: "
                                    "text/event-stream; charset=utf-8\r\n",
                                    0) == 0);
    FUZZ_CHECK(!served.closed || served.written.empty());
    return;
  }
  FUZZ_CHECK(served.closed);
  const std::string& response = served.written;
  if (bad_history_query(request)) {
    FUZZ_CHECK(response.rfind("HTTP/1.1 400 Bad Request\r\n", 0) == 0);
    return;
  }
  const size_t head_end = response.find("\r\n\r\n");
  FUZZ_CHECK(head_end != std::string::npos);
  const std::string head = response.substr(0, head_end + 2);
  const std::string body = response.substr(head_end + 4);
  FUZZ_CHECK(head.find("\r\nConnection: close\r\n") != std::string::npos);
  const Method method = request.empty() ? Method::get : choose_route(request).method;
  if (method == Method::other) {
    // Any method but GET and HEAD: 405, the methods served in Allow, no body.
    FUZZ_CHECK(head.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0) == 0);
    FUZZ_CHECK(head.find("\r\nAllow: GET, HEAD\r\n") != std::string::npos);
    FUZZ_CHECK(head.find("\r\nContent-Length: 0\r\n") != std::string::npos);
    FUZZ_CHECK(body.empty());
    return;
  }
  if (method == Method::head && choose_route(request).route == Route::events) {
    // The stream's head: it has no length, the stream being endless.
    FUZZ_CHECK(body.empty());
    FUZZ_CHECK(head.rfind("HTTP/1.1 200 OK\r\n", 0) == 0);
    FUZZ_CHECK(head.find("\r\nContent-Type: text/event-stream; charset=utf-8\r\n") !=
               std::string::npos);
    return;
  }
  if (method == Method::head) {
    // GET's head without the body: its length still told, the status it goes with.
    FUZZ_CHECK(body.empty());
    const size_t length_at = head.find("\r\nContent-Length: ");
    FUZZ_CHECK(length_at != std::string::npos);
    const unsigned long length = std::stoul(head.substr(length_at + 18));
    const std::string status = length == 0 ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
    FUZZ_CHECK(head.rfind(status, 0) == 0);
    if (length == 0) FUZZ_CHECK(choose_route(request).route == Route::digit_font);
    return;
  }
  // An empty body is the 404: that of an empty request, and the font's when the
  // program has none beside it.
  const std::string status = body.empty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
  FUZZ_CHECK(head.rfind(status, 0) == 0);
  FUZZ_CHECK(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") !=
             std::string::npos);
  if (request.empty()) FUZZ_CHECK(body.empty());
  if (body.empty()) FUZZ_CHECK(request.empty() || choose_route(request).route == Route::digit_font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t line_length = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
  const std::string line = input.substr(input.empty() ? 0 : 1, line_length);
  const std::string request = input.size() > 1 + line_length ? input.substr(1 + line_length) : "";

  testing::FakeServices fake;
  CRLF = "\r\n";
  APP.WEBPORT = 8080;
  split_reply(line);
  // The history holds the reading on display, twice.
  for (uint64_t sequence = 1; sequence <= 2; ++sequence) {
    Reading reading = reading_run().last();
    reading.sequence = sequence;
    reading_history().add(reading, ReadingQuality::fresh, reading_run());
  }
  // The digit font is beside the program for inputs of even length, missing otherwise.
  if (size % 2 == 0) fake.files.readable[APP.PATH + "unit.ttf"] = std::string("\0\1\0\0font", 8);
  FUZZ_CHECK(CHECKWEB() == kFalse);  // the first call opens the listener

  // A client that sent its request and closed its side: answered in the first pass.
  const int closing = fake.sockets.connect(request);
  fake.sockets.connections[closing].client_closed = true;
  FUZZ_CHECK(CHECKWEB() == kTrue);
  check_response(request, fake.sockets.connections[closing]);

  // A client that stays silent after its bytes: answered at once when its head is whole
  // (or the kept part is full), else when its wait is up.
  const int silent = fake.sockets.connect(request);
  const bool at_once = request_head_complete(request) || request.size() >= kRequestKept;
  FUZZ_CHECK(CHECKWEB() == (at_once ? kTrue : kFalse));
  if (!at_once) {
    fake.clock.ms += kRequestWaitMs;
    FUZZ_CHECK(CHECKWEB() == kTrue);
  }
  check_response(request, fake.sockets.connections[silent]);
  FUZZ_CHECK(open_web_connections() == 0);
  FUZZ_CHECK(subscriber_count() <= 1);
  close_web_listener();
  return 0;
}
