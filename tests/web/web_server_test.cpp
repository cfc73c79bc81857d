// The web server's states against fake sockets: disabled, opening (and retrying),
// and serving from its table of connections: the page or the 404 answer, at once
// when the request is there, after 100 ms of the clock when it is not, and never by
// waiting.
#include "web/web_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/app_state.h"
#include "base/program_state.h"
#include "identity/identity.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"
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
    testing::set_reading("+1.2345", "V", "DC", "", "", "");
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

  // Passes of the main loop, 50 ms apart, until the client has its answer.
  void serve_until_answered(int client) {
    for (int pass = 0; pass < 10 && net().connections[client].written.empty(); ++pass) {
      CHECKWEB();
      fake.clock.ms += 50;
    }
  }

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

// Changed with the connection table: requests that are there are all answered in
// the pass that accepts them, in the order the system hands them over.
TEST_F(WebServerTest, WholeRequestsAreAnsweredInThePassThatAcceptsThem) {
  const int listener = start_listening();
  const int first = net().connect("GET /a HTTP/1.1\r\n\r\n");
  const int second = net().connect("GET /b HTTP/1.1\r\n\r\n");
  const std::string l = std::to_string(listener);
  const std::string a = std::to_string(first);
  const std::string b = std::to_string(second);

  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().calls,
            (Calls{"accept " + l, "receive " + a, "accept " + l, "receive " + b, "accept " + l,
                   "send " + a, "close " + a, "send " + b, "close " + b}));
  EXPECT_EQ(net().connections[first].written, page_response());
  EXPECT_EQ(net().connections[second].written, page_response());
  EXPECT_EQ(net().closed, (std::vector<int>{first, second}));
  EXPECT_EQ(fake.clock.slept_ms, 0);

  net().calls.clear();
  EXPECT_EQ(CHECKWEB(), 0);
  EXPECT_EQ(net().calls, (Calls{"accept " + l}));
}

// The loop never waits for a request: an unfinished one waits in the table, and after
// its 100 ms what came is the request.
TEST_F(WebServerTest, AnUnfinishedRequestWaitsItsHundredMillisecondsInTheTable) {
  start_listening();
  const int client = net().connect("GET / HTTP/1.1\r\nHost: be");
  EXPECT_EQ(CHECKWEB(), 0);
  fake.clock.ms += 99;
  EXPECT_EQ(CHECKWEB(), 0);
  EXPECT_TRUE(net().connections[client].written.empty());
  EXPECT_EQ(open_web_connections(), 1u);
  fake.clock.ms += 1;
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().connections[client].written, page_response());
  EXPECT_TRUE(net().connections[client].closed);
  EXPECT_EQ(fake.clock.slept_ms, 0);
  EXPECT_EQ(open_web_connections(), 0u);
}

TEST_F(WebServerTest, SilentClientGetsThe404AfterItsWaitAndTheResultIsStillTrue) {
  start_listening();
  const int client = net().connect("");
  EXPECT_EQ(CHECKWEB(), 0);
  fake.clock.ms += kRequestWaitMs;
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().connections[client].written, k404);
  EXPECT_TRUE(net().connections[client].closed);
  EXPECT_EQ(fake.clock.slept_ms, 0);  // the loop never slept for it
}

TEST_F(WebServerTest, AClientThatLeavesSilentlyIsAnsweredAtOnce) {
  start_listening();
  const int client = net().connect("");
  net().connections[client].client_closed = true;
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().connections[client].written, k404);
}

TEST_F(WebServerTest, AnyRequestWithContentGetsThePage) {
  const char* requests[] = {
      "GET / HTTP/1.1\r\nHost: bench\r\n\r\n",
      "HEAD / HTTP/1.1\r\n\r\n",
      "POST /reading HTTP/1.0\r\nContent-Length: 0\r\n\r\n",
      "GET /set?range=auto HTTP/1.1\r\n\r\n",  // a query is no command: still the page
      "GET /reading.json HTTP/1.1",            // no line end by the deadline: the page
      "POST /metrics HTTP/1.1\r\n\r\n",
      "hello meter",
      "\x01\xff",
  };
  start_listening();
  for (const char* request : requests) {
    const int client = net().connect(request);
    serve_until_answered(client);
    EXPECT_EQ(net().connections[client].written, page_response()) << request;
    EXPECT_TRUE(net().connections[client].closed) << request;
  }
}

TEST_F(WebServerTest, AFullTableAnswersItsOldestEarly) {
  start_listening();
  std::vector<int> silent;
  for (size_t i = 0; i < kConnectionTable; ++i) silent.push_back(net().connect(""));
  CHECKWEB();  // at most eight a pass are taken
  CHECKWEB();
  EXPECT_EQ(open_web_connections(), kConnectionTable);
  for (int client : silent) EXPECT_TRUE(net().connections[client].written.empty());
  const int newcomer = net().connect("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().connections[silent[0]].written, k404);  // the oldest, early
  EXPECT_TRUE(net().connections[silent[1]].written.empty());
  EXPECT_EQ(net().connections[newcomer].written, page_response());
  EXPECT_EQ(open_web_connections(), kConnectionTable - 1);
}

TEST_F(WebServerTest, AtMostAFewAnswersAPass) {
  start_listening();
  std::vector<int> clients;
  for (int i = 0; i < 3 * kAnswersPerPass; ++i)
    clients.push_back(net().connect("GET / HTTP/1.1\r\n\r\n"));
  for (int pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(CHECKWEB(), -1);
    const auto answered = std::count_if(clients.begin(), clients.end(), [&](int c) {
      return !net().connections[c].written.empty();
    });
    EXPECT_EQ(answered, pass * kAnswersPerPass) << pass;
  }
}

TEST_F(WebServerTest, AnAnswerTheClientDoesNotTakeGoesOutOverLaterPassesOrIsDropped) {
  start_listening();
  const int slow = net().connect("GET / HTTP/1.1\r\n\r\n");
  net().connections[slow].send_room = 100;
  const int stuck = net().connect("GET / HTTP/1.1\r\n\r\n");
  net().connections[stuck].send_room = 0;
  EXPECT_EQ(CHECKWEB(), -1);
  EXPECT_EQ(net().connections[slow].written, page_response().substr(0, 100));
  EXPECT_FALSE(net().connections[slow].closed);
  net().connections[slow].send_room = -1;  // the client reads again
  CHECKWEB();
  EXPECT_EQ(net().connections[slow].written, page_response());
  EXPECT_TRUE(net().connections[slow].closed);
  fake.clock.ms += 4999;
  CHECKWEB();
  EXPECT_FALSE(net().connections[stuck].closed);
  fake.clock.ms += 1;
  CHECKWEB();
  EXPECT_TRUE(net().connections[stuck].closed);  // 5 s without taking a byte: dropped
  EXPECT_EQ(fake.clock.slept_ms, 0);
}

// What the server gives the main loop's one wait: its listener and the clients it
// waits for, the moment a request's 100 ms run out or an answer's time does, a retry
// of a listener that could not be opened, and "at once" while answers are left over.
TEST_F(WebServerTest, TheLoopSleepsOnTheListenerItsClientsAndTheirTimes) {
  auto waits = [&] {
    net().waits.clear();
    platform::WaitSet set;
    add_web_waits(set, fake.clock.ms);
    return set;
  };
  // No port: nothing to wait for, nothing due.
  EXPECT_EQ(waits().due_ms, platform::kNeverDue);
  EXPECT_TRUE(net().waits.empty());

  // A port that is taken: tried again a quarter of a second after the failed open.
  APP.WEBPORT = 8080;
  net().open_results = {0};
  CHECKWEB();
  EXPECT_EQ(waits().due_ms, fake.clock.ms + kListenerRetryMs);
  EXPECT_TRUE(net().waits.empty());

  // Listening and idle: the listener only, nothing due.
  fake.clock.ms += kListenerRetryMs;
  CHECKWEB();
  const int listener = APP.WEBHOST;
  ASSERT_NE(listener, 0);
  EXPECT_EQ(waits().due_ms, platform::kNeverDue);
  EXPECT_EQ(net().waits, (Calls{"read " + std::to_string(listener)}));

  // A client whose request is not whole yet: its bytes, or its 100 ms.
  const int client = net().connect("GET / HT");
  CHECKWEB();
  const int64_t accepted = fake.clock.ms;
  fake.clock.ms += 30;
  EXPECT_EQ(waits().due_ms, accepted + kRequestWaitMs);
  EXPECT_EQ(net().waits,
            (Calls{"read " + std::to_string(listener), "read " + std::to_string(client)}));

  // Its answer does not fit: room to send the rest, or the answer's time.
  net().send_more(client, "TP/1.1\r\n\r\n");
  net().connections[client].send_room = 10;
  CHECKWEB();
  const int64_t answered = fake.clock.ms;
  EXPECT_EQ(waits().due_ms, answered + 5000);
  EXPECT_EQ(net().waits,
            (Calls{"read " + std::to_string(listener), "write " + std::to_string(client)}));
  net().connections[client].send_room = -1;
  CHECKWEB();
  EXPECT_EQ(net().waits.size(), 2u);
  EXPECT_EQ(waits().due_ms, platform::kNeverDue);  // sent and closed

  // More clients than a pass answers: the next pass is due at once.
  for (int i = 0; i < 2 * kAnswersPerPass; ++i) net().connect("GET / HTTP/1.1\r\n\r\n");
  CHECKWEB();
  EXPECT_EQ(waits().due_ms, fake.clock.ms);
  CHECKWEB();
  CHECKWEB();
  EXPECT_EQ(waits().due_ms, platform::kNeverDue);
}

TEST_F(WebServerTest, OurOwnPathsGetTheirOwnAnswers) {
  struct Case {
    const char* request;
    const char* content_type;
    const char* in_body;
  };
  fake.files.readable["/opt/meters/unit.ttf"] = std::string("\0\1\0\0font", 8);
  APP.PATH = "/opt/meters/";
  const Case cases[] = {
      {"GET /reading.json HTTP/1.1\r\n\r\n", "application/json", "\"primary\":"},
      {"GET /reading.json?x=1 HTTP/1.0\r\n\r\n", "application/json", "\"stale\":"},
      {"GET /metrics HTTP/1.1\r\nAccept: text/plain\r\n\r\n",
       "text/plain; version=0.0.4; charset=utf-8", "dialwise_readings_total 1\n"},
      {"GET /live HTTP/1.1\r\n\r\n", "text/html; charset=utf-8", "<body>"},
      {"GET /live?bg=transparent HTTP/1.1\r\n\r\n", "text/html; charset=utf-8",
       "<body class='clear'>"},
      {"GET /unit.ttf HTTP/1.1\r\n\r\n", "font/ttf", "font"},
  };
  start_listening();
  for (const Case& c : cases) {
    const int client = net().connect(c.request);
    EXPECT_EQ(CHECKWEB(), -1) << c.request;
    const std::string& answer = net().connections[client].written;
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: " +
                               std::string(c.content_type) + "\r\n",
                           0),
              0u)
        << answer.substr(0, 200);
    EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(answer.find(c.in_body), std::string::npos) << c.request;
  }
  // Without the font beside the program: 404, as for nothing at all.
  reset_program_state();
  CRLF = "\r\n";
  start_listening();
  const int client = net().connect("GET /unit.ttf HTTP/1.1\r\n\r\n");
  CHECKWEB();
  EXPECT_EQ(net().connections[client].written.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
}

TEST_F(WebServerTest, PageShowsTheReadingOfTheMoment) {
  start_listening();
  const int before = net().connect("GET /");
  serve_until_answered(before);
  testing::set_reading("-0.0042", "V", "DC", "", "", "");
  const int after = net().connect("GET /");
  serve_until_answered(after);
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
