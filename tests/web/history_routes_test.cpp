// The history routes: their query (a table of good and bad ones), and the JSON and
// CSV of a small history with micro and ohm.
#include "web/history_routes.h"

#include <gtest/gtest.h>

#include <string>

#include "readings/limits.h"
#include "readings/reading_run.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

// Checks the history routes without sockets: a query string is parsed into a since and a limit,
// and histories filled by hand are rendered as JSON and CSV and compared with expected text.
// Readings normally pass through the shared reading run, which numbers them, before a history
// stores them with a quality and, in the alarm test, the band's judgement. The expected sequence
// numbers rely on that run counting from 1 at the start of a test. In the query table, a good
// query must leave the reason empty and a bad one must give no query and its exact reason.
TEST(HistoryQuery, ATableOfQueries) {
  struct Case {
    const char* query;
    std::optional<HistoryQuery> expected;
    const char* reason;
  };
  // The bounds are tried on both sides: 18446744073709551615 is the largest 64-bit value and
  // parses, while one more overflows and is refused with the same reason as text that is no
  // number. A limit of 10000 passes, 0 and 10001 do not.
  const Case cases[] = {
      {"", HistoryQuery{0, kDefaultHistoryLimit}, ""},
      {"since=12", HistoryQuery{12, kDefaultHistoryLimit}, ""},
      {"limit=5&since=0", HistoryQuery{0, 5}, ""},
      {"since=18446744073709551615&limit=10000", HistoryQuery{UINT64_MAX, 10000}, ""},
      {"since=18446744073709551616", std::nullopt, "since must be a decimal number"},
      {"since=", std::nullopt, "since must be a decimal number"},
      {"since", std::nullopt, "since must be a decimal number"},
      {"since=-1", std::nullopt, "since must be a decimal number"},
      {"since=+1", std::nullopt, "since must be a decimal number"},
      {"since=1e3", std::nullopt, "since must be a decimal number"},
      {"since=1&since=2", std::nullopt, "since is given twice"},
      {"limit=0", std::nullopt, "limit must be from 1 to 10000"},
      {"limit=10001", std::nullopt, "limit must be from 1 to 10000"},
      {"since=1&", std::nullopt, "the query ends in '&'"},
      {"&since=1", std::nullopt, "the query has an empty parameter"},
      {"from=1", std::nullopt, "unknown parameter (the query takes since and limit)"},
      {"SINCE=1", std::nullopt, "unknown parameter (the query takes since and limit)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::string reason;
    EXPECT_EQ(parse_history_query(c.query, reason), c.expected);
    EXPECT_EQ(reason, c.reason);
  }
}

// Four readings go into a history with room for three, so reading 1 has been pushed out before a
// test begins. That leaves kilohms with a second display (2), an overload (3) and a negative
// voltage (4).
class HistoryRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* lines[] = {"+100.00E-6 AAC", "+10.000E+3 OHMS, +50.000E+0 FREQ", "+1E+9 OHMS",
                           "-1.5000E+0 VDC"};
    for (const char* line : lines) {
      Reading r = testing::reading_at(line, 1000, WallTime{1765637102123, 3600});
      // The run must take the reading before the history stores it, because this is where the
      // reading gets its sequence number.
      reading_run().take(r);
      history.add(r, r.primary.overload ? ReadingQuality::overload : ReadingQuality::fresh,
                  reading_run());
    }
  }
  testing::FakeServices fake;
  ReadingHistory history{3};  // holds 2..4
};

TEST_F(HistoryRoutesTest, JsonOldestFirstAfterSince) {
  const std::string all = history_json(history, {}, "45", "COM3");
  EXPECT_EQ(all.rfind(R"({"oldest":2,"newest":4,"readings":[{"sequence":2,)", 0), 0u) << all;
  EXPECT_NE(all.find(R"("secondary":{"text":"+50.000","value":50,"unit":"Hz")"), std::string::npos);
  EXPECT_NE(all.find(R"("unit":"Ω","prefix":"k")"), std::string::npos);
  // The meter's +1E+9 means overload, so the text becomes +OL and the value null; a client never
  // gets 1E+9 as a measurement.
  EXPECT_NE(all.find(R"("text":"+OL","value":null)"), std::string::npos);
  EXPECT_NE(all.find(R"("state":"overload")"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 4), "}]}\n");
  // After 2 with a limit of 1 gives reading 3, not 4: the limit drops the newest end, so a client
  // can go on from the last number it received without missing any.
  const std::string one = history_json(history, {2, 1}, "45", "COM3");
  EXPECT_NE(one.find(R"([{"sequence":3,)"), std::string::npos);
  EXPECT_EQ(one.find(R"("sequence":4)"), std::string::npos);
  // A client that is up to date still learns the oldest and newest numbers held, with an empty
  // list.
  EXPECT_EQ(history_json(history, {4, 10}, "45", "COM3"),
            "{\"oldest\":2,\"newest\":4,\"readings\":[]}\n");
}

TEST_F(HistoryRoutesTest, CsvInUtf8WithTheLogsColumns) {
  // Val1 keeps the display's scaling and Value1 is in the base unit, so +10.000 kΩ is also 10000
  // Ω. An overload leaves Value1 empty but keeps its unit. The time 1765637102123 is in
  // milliseconds, 14:45:02.123 UTC, and the 3600 s offset makes it 15:45:02.
  const std::string csv = history_csv(history, {1, 2});
  EXPECT_EQ(csv,
            "Rec,Date,Time,Val1,Unit1,Val2,Unit2,ISOTime,Sequence,Mode1,Value1,BaseUnit1,Mode2,"
            "Value2,BaseUnit2,State\r\n"
            "2,12-13-2025,15:45:02,+10.000,kΩ,+50.000,Hz,2025-12-13T15:45:02.123+01:00,2,,10000,"
            "Ω,,50,Hz,fresh\r\n"
            "3,12-13-2025,15:45:02,+OL,Ω,,,2025-12-13T15:45:02.123+01:00,3,,,Ω,,,,overload\r\n");
  ReadingHistory micro(2);
  Reading r = testing::reading_at("+100.00E-6 AAC", 0, WallTime{0, 0});
  // This reading bypasses the run, so its number is set by hand.
  r.sequence = 1;
  micro.add(r, ReadingQuality::fresh, reading_run());
  EXPECT_NE(
      history_csv(micro, {}).find(",+100.00,µA,,,1970-01-01T00:00:00.000+00:00,1,AC,0.0001,A,"),
      std::string::npos);
}

// While limits are set, each reading of the history carries the band's judgement of it
// as it stood then, so /events and /readings.json tell the alarm as /reading.json does.
TEST(HistoryAlarm, EachReadingKeepsTheAlarmItCameWith) {
  testing::FakeServices fake;
  ReadingHistory history(4);
  AlarmBand band;
  band.set_high(2.0, "V");
  const char* lines[] = {"+1.0000E+0 VDC", "+3.0000E+0 VDC"};
  for (const char* line : lines) {
    Reading r = testing::reading_at(line, 1000, WallTime{1765637102123, 3600});
    reading_run().take(r);
    // Judging comes before adding, so that 3 V against the 2 V limit is stored as high and not
    // with the judgement left by the 1 V reading.
    band.judge({r.primary.value, r.primary.overload, r.primary.base_unit}, r.arrived_ms);
    history.add(r, ReadingQuality::fresh, reading_run(), &band);
  }
  const std::string json = history_json(history, {}, "45", "COM3");
  // Splitting the text at reading 2 ties each alarm to its own reading.
  const size_t second = json.find(R"("sequence":2)");
  ASSERT_NE(second, std::string::npos) << json;
  EXPECT_NE(json.substr(0, second).find(R"("alarm":"none")"), std::string::npos) << json;
  EXPECT_NE(json.substr(second).find(R"("alarm":"high")"), std::string::npos) << json;
  // Without limits the readings have no alarm at all.
  ReadingHistory plain(2);
  plain.add(reading_run().last(), ReadingQuality::fresh, reading_run());
  EXPECT_EQ(history_json(plain, {}, "45", "COM3").find("alarm"), std::string::npos);
}

}  // namespace
}  // namespace dialwise
