// /events against fake sockets, driven as the main loop drives it: each reading an
// event in order the pass it is taken, state events, resuming from the history with
// Last-Event-ID (and the gap event when it no longer holds the readings), the
// subscribers' own bounded table, and the subscriber whose queue outgrows its bound.
#include "web/event_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "base/app_state.h"
#include "readings/reading_history.h"
#include "readings/reading_run.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"
#include "web/web_server.h"

namespace dialwise {
namespace {

class EventStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRLF = "\r\n";
    APP.WEBPORT = 8080;
    CHECKWEB();  // opens the listener
    reading_run().start(0);
  }
  void TearDown() override { close_web_listener(); }

  // A reading taken as the main loop takes it (the run, then the history).
  void take(const std::string& line) {
    Reading r = testing::reading_at(line, fake.clock.ms, fake.clock.wall_time());
    reading_run().take(r);
    reading_history().add(r, current_quality(r.arrived_ms), reading_run());
  }
  int subscribe(const std::string& extra_headers = "") {
    const int c =
        fake.sockets.connect("GET /events HTTP/1.1\r\nHost: x\r\n" + extra_headers + "\r\n");
    CHECKWEB();
    return c;
  }
  std::string& written(int c) { return fake.sockets.connections[c].written; }
  // The ids' sequence numbers, in the order they were written.
  std::string ids(int c) {
    std::string seen;
    const std::string& w = written(c);
    for (size_t at = w.find("\nid: "); at != std::string::npos; at = w.find("\nid: ", at + 1)) {
      seen += w.substr(at + 5, w.find('/', at) - at - 5) + " ";
    }
    return seen;
  }

  testing::FakeServices fake;
};

TEST_F(EventStreamTest, EachReadingOnceInOrderAndTheStateAround) {
  const int c = subscribe();
  EXPECT_EQ(subscriber_count(), 1u);
  EXPECT_EQ(open_web_connections(), 0u);  // the request slot is free again
  EXPECT_EQ(written(c).rfind("HTTP/1.1 200 OK\r\nServer: zq\r\n"
                             "Content-Type: text/event-stream; charset=utf-8\r\n",
                             0),
            0u);
  EXPECT_NE(written(c).find(
                "retry: 1000\n\nevent: state\ndata: {\"state\":\"stale\",\"sequence\":0}\n\n"),
            std::string::npos);
  take("+1.2345E+0 VDC");
  fake.clock.ms += 50;
  take("+1.2346E+0 VDC");
  CHECKWEB();  // two readings in one pass: two events
  take("+1E+9 VDC");
  CHECKWEB();
  EXPECT_EQ(ids(c), "1 2 3 ");
  const std::string& w = written(c);
  EXPECT_NE(w.find("\ndata: {\"sequence\":2,\"time\":"), std::string::npos);
  EXPECT_NE(w.find("event: state\ndata: {\"state\":\"fresh\",\"sequence\":2}"), std::string::npos);
  EXPECT_NE(w.find("event: state\ndata: {\"state\":\"overload\",\"sequence\":3}"),
            std::string::npos);

  fake.clock.ms += kStaleAfterMs;
  platform::WaitSet set;
  add_web_waits(set, fake.clock.ms);
  EXPECT_EQ(set.due_ms, fake.clock.ms);  // the state changed without a reading
  CHECKWEB();
  EXPECT_NE(w.find("event: state\ndata: {\"state\":\"stale\",\"sequence\":3}"), std::string::npos);
  const size_t before = w.size();
  fake.clock.ms += kKeepAliveMs;
  CHECKWEB();
  EXPECT_EQ(w.substr(before), ": keep-alive\n\n");
}

TEST_F(EventStreamTest, ResumesFromTheHistoryAndTellsAGap) {
  for (int i = 0; i < 5; ++i) take("+1.2345E+0 VDC");
  const std::string run = stream_run();
  const int again = subscribe("Last-Event-ID: 2/" + run + "\r\n");
  const int bare = subscribe("last-event-id: 4\r\n");
  const int restarted = subscribe("Last-Event-ID: 900/1\r\n");
  const int fresh = subscribe();
  const int garbage = subscribe("Last-Event-ID: x7\r\n");
  take("+1.2345E+0 VDC");
  CHECKWEB();
  EXPECT_EQ(ids(again), "3 4 5 6 ");
  EXPECT_EQ(ids(bare), "5 6 ");
  EXPECT_EQ(ids(restarted), "1 2 3 4 5 6 ");
  EXPECT_EQ(ids(fresh), "6 ");
  EXPECT_EQ(ids(garbage), "6 ");

  for (size_t i = 0; i < kHistoryReadings; ++i) take("+1.2345E+0 VDC");
  const int behind = subscribe("Last-Event-ID: 3/" + run + "\r\n");
  for (int pass = 0; pass < 1000 && subscriber_count() > 0; ++pass) CHECKWEB();
  const std::string& w = written(behind);
  EXPECT_NE(w.find("event: gap\ndata: {\"first_missing\":4,\"last_missing\":6}\n\nid: 7/"),
            std::string::npos);
  EXPECT_NE(w.find("\nid: " + std::to_string(kHistoryReadings + 6) + "/"), std::string::npos);
}

TEST_F(EventStreamTest, OwnTableOf32AndASlowSubscriberIsDropped) {
  int first = 0;
  for (size_t i = 0; i < kSubscriberTable; ++i) {
    const int c = subscribe();
    if (i == 0) first = c;
  }
  EXPECT_EQ(subscriber_count(), kSubscriberTable);
  const int refused = subscribe();
  for (int pass = 0; pass < 3; ++pass) CHECKWEB();
  EXPECT_EQ(written(refused).rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
  EXPECT_TRUE(fake.sockets.connections[refused].closed);
  // The request slots still serve.
  const int page = fake.sockets.connect("GET /reading.json HTTP/1.1\r\n\r\n");
  CHECKWEB();
  EXPECT_EQ(written(page).rfind("HTTP/1.1 200 OK", 0), 0u);

  // The first subscriber takes nothing more; the others take everything.
  fake.sockets.connections[first].send_room =
      static_cast<long>(fake.sockets.connections[first].written.size());
  size_t readings = 0;
  while (!fake.sockets.connections[first].closed && readings < 2000) {
    take("+1.2345E+0 VDC");
    CHECKWEB();
    ++readings;
  }
  EXPECT_TRUE(fake.sockets.connections[first].closed);
  EXPECT_EQ(subscriber_count(), kSubscriberTable - 1);
  // Dropped once its queue passed the bound, not before: each event is some 400 bytes.
  EXPECT_GT(readings * 400, kSubscriberBacklogBytes);
  EXPECT_LT(readings * 300, kSubscriberBacklogBytes + 64 * 1024);
}

TEST(EventTexts, ResumeAfter) {
  struct Case {
    std::optional<std::string_view> id;
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"12/77", 12},
      {"12/78", 0},
      {"12", 12},
      {"12/", 0},
      {"/77", std::nullopt},
      {"1x/77", std::nullopt},
      {"18446744073709551616", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resume_after(c.id, "77"), c.expected) << c.id.value_or("(none)");
  }
}

}  // namespace
}  // namespace dialwise
