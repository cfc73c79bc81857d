// /events and the history of dialwise.exe under Wine, over its Winsock sockets: a
// subscriber gets the state and each reading as it comes, in order; the history gives
// the same readings as JSON and as UTF-8 CSV.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/loopback_client.h"
#include "tests/support/web_program.h"
#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

using WineEvents = WineTest;

TEST_F(WineEvents, ASubscriberGetsEachReadingAndTheHistoryHasThem) {
  const int port = free_local_port();
  ASSERT_NE(port, 0);
  start({"COM7", "-nolog", "-port" + std::to_string(port)});
  // The listener opens on the first pass after start.
  ASSERT_TRUE(
      wait_until([&] { return !http_exchange(port, "GET /metrics HTTP/1.1\r\n\r\n").empty(); },
                 nullptr, seconds(20)));
  LoopbackClient events(port);
  ASSERT_TRUE(events.connected());
  ASSERT_TRUE(events.send_text("GET /events HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::this_thread::sleep_for(milliseconds(500));
  for (const char* line : {"+1.0001E+0 VDC", "+1.0002E+0 VDC", "+100.00E-6 AAC"}) {
    sim->feed(std::string(line) + "\r\n");
    std::this_thread::sleep_for(milliseconds(200));
  }
  ASSERT_TRUE(run->wait_for_title("+100.00")) << run->title();
  // No byte for 2 s: what came is all there is.
  const std::string stream = events.read_until_closed(2000);
  EXPECT_EQ(stream.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << stream;
  EXPECT_NE(stream.find("event: state\ndata: {\"state\":\"stale\",\"sequence\":0}"),
            std::string::npos)
      << stream;
  std::string ids;
  const std::regex id("\nid: ([0-9]+)/");
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), id);
       it != std::sregex_iterator(); ++it) {
    ids += (*it)[1].str() + " ";
  }
  EXPECT_EQ(ids, "1 2 3 ");
  EXPECT_NE(stream.find("\"text\":\"+1.0002\""), std::string::npos);

  const std::string json = http_exchange(port, "GET /readings.json?since=1 HTTP/1.1\r\n\r\n");
  EXPECT_NE(json.find(R"({"oldest":1,"newest":3,"readings":[{"sequence":2,)"), std::string::npos)
      << json;
  const std::string csv = http_exchange(port, "GET /readings.csv?since=2 HTTP/1.1\r\n\r\n");
  EXPECT_NE(csv.find(",+100.00,µA,,,"), std::string::npos) << csv;
  EXPECT_EQ(http_exchange(port, "GET /readings.csv?since=two HTTP/1.1\r\n\r\n")
                .rfind("HTTP/1.1 400 Bad Request\r\n", 0),
            0u);
}

}  // namespace
}  // namespace dialwise::testing
