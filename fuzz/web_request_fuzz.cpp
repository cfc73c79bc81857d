// The web server's handling of whatever a client sends, through the fake sockets, with
// any reading on display: the first byte gives the length of a meter line that goes
// through the reply split, the rest is the request. The request comes twice: from a
// client that closes its side after it (answered in the first pass), and from one that
// stays silent (answered at once when its head is whole, else after the wait). No crash,
// and every response is one whole HTTP response whose Content-Length is its body's, on
// a closed connection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/app_state.h"
#include "fuzz/fuzz_check.h"
#include "meter/decoding.h"
#include "tests/support/fake_services.h"
#include "web/request_route.h"
#include "web/web_server.h"

using namespace dialwise;

namespace {

void check_response(const std::string& request, const testing::FakeSockets::Connection& served) {
  FUZZ_CHECK(served.closed);
  const std::string& response = served.written;
  const size_t head_end = response.find("\r\n\r\n");
  FUZZ_CHECK(head_end != std::string::npos);
  const std::string head = response.substr(0, head_end + 2);
  const std::string body = response.substr(head_end + 4);
  // An empty body is the 404: that of an empty request, and the font's when the
  // program has none beside it.
  const std::string status = body.empty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
  FUZZ_CHECK(head.rfind(status, 0) == 0);
  FUZZ_CHECK(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") !=
             std::string::npos);
  FUZZ_CHECK(head.find("\r\nConnection: close\r\n") != std::string::npos);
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
  close_web_listener();
  return 0;
}
