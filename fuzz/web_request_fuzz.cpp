// The web server's handling of whatever a client sends, through the fake sockets, with
// any reading on display: the first byte gives the length of a meter line that goes
// through the reply split, the rest is the request. No crash, and every response is
// one whole HTTP response whose Content-Length is its body's, on a closed connection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/app_state.h"
#include "fuzz/fuzz_check.h"
#include "meter/decoding.h"
#include "tests/support/fake_services.h"
#include "web/web_server.h"

using namespace dialwise;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t line_length = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
  const std::string line = input.substr(input.empty() ? 0 : 1, line_length);
  const std::string request = input.size() > 1 + line_length ? input.substr(1 + line_length) : "";

  testing::FakeServices fake;
  CRLF = "\r\n";
  APP.WEBPORT = 8080;
  split_reply(line);
  FUZZ_CHECK(CHECKWEB() == kFalse);  // the first call opens the listener
  const int connection = fake.sockets.connect(request);
  FUZZ_CHECK(CHECKWEB() == kTrue);

  const testing::FakeSockets::Connection& served = fake.sockets.connections[connection];
  FUZZ_CHECK(served.closed && served.reads == 1);
  const std::string& response = served.written;
  const size_t head_end = response.find("\r\n\r\n");
  FUZZ_CHECK(head_end != std::string::npos);
  const std::string head = response.substr(0, head_end + 2);
  const std::string body = response.substr(head_end + 4);
  const std::string status = request.empty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
  FUZZ_CHECK(head.rfind(status, 0) == 0);
  FUZZ_CHECK(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") !=
             std::string::npos);
  FUZZ_CHECK(head.find("\r\nConnection: close\r\n") != std::string::npos);
  FUZZ_CHECK(request.empty() == body.empty());
  close_web_listener();
  return 0;
}
