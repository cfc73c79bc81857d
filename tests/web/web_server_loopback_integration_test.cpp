// The web server over real loopback sockets, driven the way the main loop drives it:
// one CHECKWEB per pass, a client on 127.0.0.1 reading the answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/app_state.h"
#include "identity/identity.h"
#include "platform/posix/platform_services.h"
#include "tests/support/fake_services.h"
#include "tests/support/loopback_client.h"
#include "tests/support/reading.h"
#include "web/reading_page.h"
#include "web/web_server.h"

namespace dialwise {

namespace {

using testing::LoopbackClient;

// Real waiting, but a fixed date and time so the page is known in advance.
class FixedDateClock final : public platform::Clock {
 public:
  explicit FixedDateClock(platform::Clock& real) : real_(real) {}
  // The fields run year, month, day, hour, minute, second: the page test expects them as
  // 05-Mar-2024 and 09:07:02, so the one-digit values also show the zero padding.
  LocalTime local_time() override { return {2024, 3, 5, 9, 7, 2}; }
  WallTime wall_time() override { return real_.wall_time(); }
  // Must keep running: a client that sends nothing is answered only once its request wait has
  // passed on the clock, which a frozen value would never reach.
  int64_t monotonic_ms() override { return real_.monotonic_ms(); }
  void sleep_ms(int64_t ms) override { real_.sleep_ms(ms); }

 private:
  platform::Clock& real_;
};

class WebServerLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Real sockets and real waiting over the fakes.
    fake.use_sockets(&platform::posix::posix_sockets());
    fake.use_clock(&clock_);
    CRLF = "\r\n";
    // The unit's byte 0xEA is expected on the page as the entity &#8486;, so "k\xEA" becomes
    // "k&#8486; ".
    testing::set_reading("+10.000", "k\xEA", "", "+50.000", "Hz", "");

    port_ = testing::free_local_port();
    ASSERT_NE(port_, 0);
    // The cast wraps ports above 32767, so 40000 is stored as -25536; the clients connect with the
    // uncast port_.
    APP.WEBPORT = static_cast<int16_t>(port_);
    ASSERT_EQ(CHECKWEB(), 0);  // this pass opens the listener
    ASSERT_NE(APP.WEBHOST, 0);
  }
  // Also runs after the test that has already closed the listener; a second close finds WEBHOST at
  // 0 and does nothing.
  void TearDown() override { close_web_listener(); }

  // Passes of the main loop until one of them serves a connection.
  int16_t serve_one() {
    // 100 passes with 5 ms between them give about half a second, well beyond the 100 ms a silent
    // client is kept waiting; 0 means that no pass served anyone.
    for (int pass = 0; pass < 100; ++pass) {
      if (const int16_t served = CHECKWEB()) return served;
      usleep(5000);
    }
    return 0;
  }

  testing::FakeServices fake;
  FixedDateClock clock_{platform::posix::posix_clock()};
  int port_ = 0;
};

TEST_F(WebServerLoopbackTest, RequestGetsThePageWithExactHeaders) {
  LoopbackClient client(port_);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send_text("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_EQ(serve_one(), -1);

  const std::string answer = client.read_until_closed();
  const size_t header_end = answer.find("\r\n\r\n");
  ASSERT_NE(header_end, std::string::npos);
  const std::string body = answer.substr(header_end + 4);
  // The expected length is counted from the bytes that arrived after the blank line, so a wrong
  // Content-Length or a cut-off body fails here.
  EXPECT_EQ(answer.substr(0, header_end + 4),
            "HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: text/html\r\n"
            "Content-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
  // The page is built a second time for this comparison, and the two match only because the date,
  // time and reading stand still.
  EXPECT_EQ(body, BUILDHTML());
  EXPECT_NE(body.find("05-Mar-2024&nbsp;&nbsp;09:07:02"), std::string::npos);
  EXPECT_NE(body.find("<div class='unit1'>k&#8486; </div>"), std::string::npos);
}

TEST_F(WebServerLoopbackTest, SilentClientGetsThe404) {
  LoopbackClient client(port_);
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(serve_one(), -1);
  EXPECT_EQ(client.read_until_closed(),
            "HTTP/1.1 404 Not Found\r\nServer: zq\r\nContent-Type: text/html\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

// Changed with the connection table: both requests are there, so one pass answers both.
TEST_F(WebServerLoopbackTest, TwoClientsWhoseRequestsAreThereAreServedInOnePass) {
  LoopbackClient first(port_);
  LoopbackClient second(port_);
  ASSERT_TRUE(first.send_text("GET /one HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(second.send_text("HEAD /two HTTP/1.0\r\n\r\n"));
  // Gives both requests time to arrive over loopback, since the single pass below has to find them
  // whole.
  usleep(20000);

  EXPECT_EQ(CHECKWEB(), -1);
  // 17 is the length of the status line with its CR and LF.
  EXPECT_EQ(first.read_until_closed().substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(second.read_until_closed().substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(CHECKWEB(), 0);  // nobody left waiting
}

TEST_F(WebServerLoopbackTest, AReadingAsJsonAndAsMetrics) {
  LoopbackClient json(port_);
  LoopbackClient metrics(port_);
  ASSERT_TRUE(json.send_text("GET /reading.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(metrics.send_text("GET /metrics HTTP/1.1\r\n\r\n"));
  usleep(20000);
  EXPECT_EQ(CHECKWEB(), -1);
  const std::string json_answer = json.read_until_closed();
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(
      json_answer.rfind("HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: application/json\r\n", 0),
      0u);
  EXPECT_NE(json_answer.find("\"sequence\":1,"), std::string::npos) << json_answer;
  EXPECT_NE(json_answer.find("\"primary\":{\"text\":\"+10.000\""), std::string::npos)
      << json_answer;
  const std::string metrics_answer = metrics.read_until_closed();
  // The blank line in the pattern ties the metric's help text to the first byte of the body.
  EXPECT_NE(metrics_answer.find("\r\n\r\n# HELP dialwise_reading "), std::string::npos)
      << metrics_answer;
}

TEST_F(WebServerLoopbackTest, ClosedListenerRefusesNewClients) {
  close_web_listener();
  EXPECT_EQ(APP.WEBHOST, 0);
  LoopbackClient client(port_);
  EXPECT_FALSE(client.connected());
}

}  // namespace
}  // namespace dialwise
