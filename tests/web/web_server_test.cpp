// The web server's states against fake sockets: disabled, opening (and retrying),
// and serving one connection per call with the page or the 404 answer.
#include "web/web_server.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/app_state.h"
#include "core/identity/identity.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"
#include "web/reading_page.h"

namespace dialwise {


namespace {

using Calls = std::vector<std::string>;

const std::string k404 =
    "HTTP/1.1 404 Not Found\r\nServer: zq\r\nContent-Type: text/html\r\n"
    "Content-Length: 0\r\nConnection: close\r\n\r\n";

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRLF = "\r\n";
    APP.VAL1 = "+1.2345";
    APP.UNIT1 = "V";
    APP.MODE1 = "DC";
  }
  
  // Enables the server and lets the first call open the listener.
  int start_listening() {
    APP.WEBPORT = 8080;
    EXPECT_EQ(CHECKWEB(), 0);
    EXPECT_NE(APP.WEBHOST, 0);
    net().calls.clear();
    return APP.WEBHOST;
  }

  static std::string page_response() {
    const std::string page = BUILDHTML();
    return "HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
  }

  testing::FakeSockets& net() { return fake.sockets; }

  testing::FakeServices fake;
  testing::ScopedFakeErrorBox errors_;
};

TEST_F(WebServerTest, WithoutAPortTheNetworkIsNeverTouched) {
  net().connect("GET / HTTP/1.1\r\n\r\n");
  for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(CHECKWEB(), 0);
  EXPECT_TRUE(net().calls.empty());
  EXPECT_EQ(APP.WEBHOST, 0);
  EXPECT_EQ(fake.clock.slept_ms, 0);
}

TEST_F(WebServerTest, FirstCallOpensTheListenerAndServesNothing) {
  APP.WEBPORT = 8080;
  const int client = net().connect("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(CHECKWEB(), 0);
  EXPECT_EQ(net().calls, (Calls{"open 8080"}));
  EXPECT_NE(APP.WEBHOST, 0);
  EXPECT_TRUE(net().connections[client].written.empty());

  // The waiting client is served on the next call.
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().connections[client].written, page_response());
}

TEST_F(WebServerTest, FailedOpenIsRetriedOnEveryCallWithoutAWord) {
  APP.WEBPORT = 8080;
  net().open_results = {0, 0, 0};
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(CHECKWEB(), 0);
    EXPECT_EQ(APP.WEBHOST, 0);
  }
  EXPECT_EQ(net().calls, (Calls{"open 8080", "open 8080", "open 8080"}));
  EXPECT_TRUE(errors_.box.messages.empty());

  // The port has come free: the fourth attempt listens, and then serving begins.
  EXPECT_EQ(CHECKWEB(), 0);
  const int listener = APP.WEBHOST;
  EXPECT_NE(listener, 0);
  net().calls.clear();
  EXPECT_EQ(CHECKWEB(), 0);
  EXPECT_EQ(net().calls, (Calls{"accept " + std::to_string(listener)}));
}

TEST_F(WebServerTest, NoPendingConnectionCostsOneAcceptAndNoWait) {
  const int listener = start_listening();
  EXPECT_EQ(CHECKWEB(), 0);
  EXPECT_EQ(net().calls, (Calls{"accept " + std::to_string(listener)}));
  EXPECT_EQ(fake.clock.slept_ms, 0);
}

TEST_F(WebServerTest, OneConnectionPerCallInTheOrderHandedOver) {
  const int listener = start_listening();
  const int first = net().connect("GET /a HTTP/1.1\r\n\r\n");
  const int second = net().connect("GET /b HTTP/1.1\r\n\r\n");
  const std::string l = std::to_string(listener);
  const std::string a = std::to_string(first);
  const std::string b = std::to_string(second);

  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().calls, (Calls{"accept " + l, "read " + a, "write " + a, "close " + a}));
  EXPECT_TRUE(net().connections[first].closed);
  EXPECT_FALSE(net().connections[second].closed);

  net().calls.clear();
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().calls, (Calls{"accept " + l, "read " + b, "write " + b, "close " + b}));

  net().calls.clear();
  EXPECT_EQ(CHECKWEB(), 0);
  EXPECT_EQ(net().calls, (Calls{"accept " + l}));
  EXPECT_EQ(net().closed, (std::vector<int>{first, second}));
}

TEST_F(WebServerTest, RequestIsReadOnceAfterA100msWait) {
  start_listening();
  const int64_t accepted_at = fake.clock.ms;
  const int client = net().connect("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(fake.clock.slept_ms, 100);
  EXPECT_EQ(net().connections[client].read_at_ms, accepted_at + 100);
  EXPECT_EQ(net().connections[client].reads, 1);
}

TEST_F(WebServerTest, SilentClientGetsThe404AndTheResultIsStillTrue) {
  start_listening();
  const int client = net().connect("");
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().connections[client].written, k404);
  EXPECT_TRUE(net().connections[client].closed);
  EXPECT_EQ(fake.clock.slept_ms, 100);
}

TEST_F(WebServerTest, AnyRequestWithContentGetsThePage) {
  const char* requests[] = {
      "GET / HTTP/1.1\r\nHost: bench\r\n\r\n",
      "HEAD / HTTP/1.1\r\n\r\n",
      "POST /reading HTTP/1.0\r\nContent-Length: 0\r\n\r\n",
      "GET /set?range=auto HTTP/1.1\r\n\r\n",  // a query is no command: still the page
      "hello meter",
      "\x01\xff",
  };
  start_listening();
  for (const char* request : requests) {
    const int client = net().connect(request);
    EXPECT_EQ(CHECKWEB(), -1) << request;
    EXPECT_EQ(net().connections[client].written, page_response()) << request;
    EXPECT_TRUE(net().connections[client].closed) << request;
  }
}

TEST_F(WebServerTest, PageShowsTheReadingOfTheMoment) {
  start_listening();
  const int before = net().connect("GET /");
  EXPECT_EQ(CHECKWEB(), -1);
  APP.VAL1 = "-0.0042";
  const int after = net().connect("GET /");
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_NE(net().connections[before].written.find("<div class='val1'>+1.2345</div>"),
            std::string::npos);
  EXPECT_NE(net().connections[after].written.find("<div class='val1'>-0.0042</div>"),
            std::string::npos);
}

TEST_F(WebServerTest, ClosingTheListenerAtTheEnd) {
  const int listener = start_listening();
  close_web_listener();
  EXPECT_EQ(APP.WEBHOST, 0);
  EXPECT_EQ(net().closed, (std::vector<int>{listener}));

  // Nothing open: nothing to close.
  net().calls.clear();
  close_web_listener();
  EXPECT_TRUE(net().calls.empty());
}

}  // namespace
}  // namespace dialwise
