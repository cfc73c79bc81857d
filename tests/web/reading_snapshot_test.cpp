// /reading.json and /metrics from a table of readings: plain, overload, no second
// display, micro and ohm, and meter bytes that would break a JSON string or a label
// value if they went in raw; and the snapshot of the running program.
#include "web/reading_snapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "base/app_state.h"
#include "base/time_text.h"
#include "readings/reading_run.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

// The instant is in milliseconds since 1970 UTC and the offset in seconds: 1765637102123 is
// 14:45:02.123 UTC, and 3600 moves it to 15:45:02.123 local. The JSON tests expect the local form
// with its offset, the metrics test the bare UTC seconds.
const WallTime kTime{1765637102123, 3600};  // 2025-12-13T15:45:02.123+01:00

// Fills in the fields the tables have in common, so that a case differs only in its displays. It
// leaves stale, state and statistics at their defaults, which is why each JSON case expects false,
// "fresh" and empty statistics.
ReadingSnapshot snapshot(std::optional<DisplaySnapshot> primary,
                         std::optional<DisplaySnapshot> secondary) {
  ReadingSnapshot s;
  s.sequence = 42;
  s.time = kTime;
  s.ident = "45, 0, 1.6 D1.6";
  s.port = "COM3";
  s.primary = std::move(primary);
  s.secondary = std::move(secondary);
  return s;
}

TEST(ReadingJson, ATableOfReadings) {
  struct Case {
    const char* name;
    ReadingSnapshot s;
    std::string displays;  // the part from "primary" to "stale"
  };
  // Units and prefixes go in as code page 437 bytes and must come out as UTF-8: \xEA as Ω, \xE6 as
  // µ, \xFF as a no-break space. That space stands in its own ordinary literal because a raw
  // string would keep \xC2\xA0 as typed. The value is in the base unit whatever the prefix:
  // "+10.000" with k is 10000.
  const Case cases[] = {
      {"plain with a frequency",
       snapshot(DisplaySnapshot{"+230.12", 230.12, "V", "", "AC", false},
                DisplaySnapshot{"+50.002", 50.002, "Hz", "", "", false}),
       R"("primary":{"text":"+230.12","value":230.12,"unit":"V","prefix":"","mode":"AC","overload":false},)"
       R"("secondary":{"text":"+50.002","value":50.002,"unit":"Hz","prefix":"","mode":"","overload":false})"},
      {"overload, no second display",
       snapshot(DisplaySnapshot{"+OL", std::nullopt, "\xEA", "", "", true}, std::nullopt),
       R"("primary":{"text":"+OL","value":null,"unit":"Ω","prefix":"","mode":"","overload":true},)"
       R"("secondary":null)"},
      {"micro and kilo-ohm",
       snapshot(DisplaySnapshot{"+100.00", 0.0001, "A", "\xE6", "AC", false},
                DisplaySnapshot{"+10.000", 10000, "\xEA", "k", "", false}),
       R"("primary":{"text":"+100.00","value":0.0001,"unit":"A","prefix":"µ","mode":"AC","overload":false},)"
       R"("secondary":{"text":"+10.000","value":10000,"unit":"Ω","prefix":"k","mode":"","overload":false})"},
      {"hostile bytes",
       snapshot(DisplaySnapshot{"+1\"},\\x", std::nullopt, "V\x01\x1f\x7f\xff", "", "\t", false},
                std::nullopt),
       R"("primary":{"text":"+1\"},\\x","value":null,"unit":"V\u0001\u001f\u007f)"
       "\xC2\xA0"
       R"(","prefix":"","mode":"\u0009","overload":false},"secondary":null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = reading_json(c.s);
    // The whole text is compared, so key order, the null fields and the final newline are all part
    // of what is checked.
    EXPECT_EQ(json,
              R"({"sequence":42,"time":"2025-12-13T15:45:02.123+01:00","ident":"45, 0, 1.6 D1.6",)"
              R"("port":"COM3",)" +
                  c.displays +
                  R"(,"stale":false,"state":"fresh","statistics":{"unit":"","mode":"","count":0,)"
                  R"("minimum":null,)"
                  R"("maximum":null,"mean":null,"standard_deviation":null,"overloads":0}})"
                  "\n");
  }
  // Before the first reading.
  ReadingSnapshot none;
  // The flag and the state are separate fields and both are printed, so the test sets the two
  // together to keep them in agreement.
  none.stale = true;
  none.state = ReadingQuality::stale;
  EXPECT_EQ(
      reading_json(none),
      R"({"sequence":0,"time":null,"ident":"","port":"","primary":null,"secondary":null,)"
      R"("stale":true,"state":"stale","statistics":{"unit":"","mode":"","count":0,"minimum":null,)"
      R"("maximum":null,)"
      R"("mean":null,"standard_deviation":null,"overloads":0}})"
      "\n");
}

TEST(MetricsText, ATableOfReadings) {
  struct Case {
    const char* name;
    ReadingSnapshot s;
    std::string readings;  // the samples of dialwise_reading and dialwise_overload
  };
  // In each expected string an @ parts the reading samples from the overload samples. A display
  // without a mode has no mode label, and a unit such as dB comes out as quantity "other".
  const Case cases[] = {
      {"plain with a frequency",
       snapshot(DisplaySnapshot{"+1.2345", 0.0012345, "V", "m", "DC", false},
                DisplaySnapshot{"+50.002", 50.002, "Hz", "", "", false}),
       "dialwise_reading{display=\"primary\",quantity=\"voltage\",mode=\"dc\"} 0.0012345\n"
       "dialwise_reading{display=\"secondary\",quantity=\"frequency\"} 50.002\n"
       "@dialwise_overload{display=\"primary\"} 0\ndialwise_overload{display=\"secondary\"} 0\n"},
      {"overload: no reading sample",
       snapshot(DisplaySnapshot{"-OL", std::nullopt, "A", "", "AC+DC", true}, std::nullopt),
       "@dialwise_overload{display=\"primary\"} 1\n"},
      {"micro and ohm",
       snapshot(DisplaySnapshot{"+100.00", 0.0001, "A", "\xE6", "AC", false},
                DisplaySnapshot{"+10.000", 10000, "\xEA", "k", "", false}),
       "dialwise_reading{display=\"primary\",quantity=\"current\",mode=\"ac\"} 0.0001\n"
       "dialwise_reading{display=\"secondary\",quantity=\"resistance\"} 10000\n"
       "@dialwise_overload{display=\"primary\"} 0\ndialwise_overload{display=\"secondary\"} 0\n"},
      {"an unknown unit", snapshot(DisplaySnapshot{"+1.0", 1.0, "dB", "", "", false}, std::nullopt),
       "dialwise_reading{display=\"primary\",quantity=\"other\"} 1\n"
       "@dialwise_overload{display=\"primary\"} 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = metrics_text(c.s);
    // Each case needs its @. Without one, find gives npos, at + 1 wraps to 0, and both halves
    // would be the whole string.
    const size_t at = c.readings.find('@');
    const std::string readings = c.readings.substr(0, at);
    const std::string overloads = c.readings.substr(at + 1);
    // The samples must fill the space between this TYPE line and the next HELP line, so an extra
    // sample fails too. In the overload case the first half is empty, and the two lines must then
    // touch.
    EXPECT_NE(text.find("# TYPE dialwise_reading gauge\n" + readings + "# HELP dialwise_overload"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# TYPE dialwise_overload gauge\n" + overloads + "# HELP"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n# TYPE dialwise_readings_total counter\ndialwise_readings_total 42\n"),
              std::string::npos);
    // Milliseconds become seconds with three decimals, and the 3600 offset is not added. The
    // leading newline pins the match to the start of a line.
    EXPECT_NE(text.find("\ndialwise_last_reading_timestamp_seconds 1765637102.123\n"),
              std::string::npos);
    EXPECT_NE(text.find("\ndialwise_meter_info{ident=\"45, 0, 1.6 D1.6\",port=\"COM3\"} 1\n"),
              std::string::npos);
    EXPECT_EQ(text.back(), '\n');
  }
  // No reading yet: no reading, overload or time sample; the counter is 0.
  const std::string empty = metrics_text(ReadingSnapshot{});
  // The open brace matters: the bare metric name also stands in the HELP and TYPE lines, which are
  // there without a reading.
  EXPECT_EQ(empty.find("dialwise_reading{"), std::string::npos);
  EXPECT_EQ(empty.find("dialwise_overload{"), std::string::npos);
  EXPECT_EQ(empty.find("\ndialwise_last_reading_timestamp_seconds "), std::string::npos);
  EXPECT_NE(empty.find("\ndialwise_readings_total 0\n"), std::string::npos);
}

TEST(MetricsText, LabelValuesAreEscaped) {
  // The result includes the enclosing quotes. Quote and backslash get a backslash, and a line feed
  // becomes \n.
  EXPECT_EQ(label_value("45, \"x\\y\"\nz"), R"("45, \"x\\y\"\nz")");
  EXPECT_EQ(label_value("\xEA\x01\t"), "\"Ω☺○\"");
  ReadingSnapshot s;
  // Put in raw, this ident would close its label early and add a second one named bad.
  s.ident = "45\" bad=\"1";
  s.port = "/dev/tty\\S0";
  EXPECT_NE(
      metrics_text(s).find(R"(dialwise_meter_info{ident="45\" bad=\"1",port="/dev/tty\\S0"} 1)"),
      std::string::npos);
}

TEST(IsoTime, OffsetsAndDates) {
  EXPECT_EQ(iso8601_text({0, 0}), "1970-01-01T00:00:00.000+00:00");
  EXPECT_EQ(iso8601_text(kTime), "2025-12-13T15:45:02.123+01:00");
  // One millisecond before midnight UTC on 29 February 2024, less 18000 s, is 18:59:59.999 the
  // same day. The next line is a millisecond later and crosses into March, so the pair checks the
  // leap day and both signs of the offset.
  EXPECT_EQ(iso8601_text({1709251199999, -18000}), "2024-02-29T18:59:59.999-05:00");
  EXPECT_EQ(iso8601_text({1709251200000, 19800}), "2024-03-01T05:30:00.000+05:30");
}

TEST(CurrentSnapshot, FromTheRunningProgram) {
  testing::FakeServices fake;
  // The leading blank is deliberate: the snapshot's ident is expected without it.
  APP.IDENT = " 45, 0, 1.6 D1.6";
  APP.PORT = "COM3";
  EXPECT_FALSE(current_snapshot(0).primary.has_value());
  Reading reading = testing::reading_from_line("+1.2345E-3 VDC");
  // Two clocks are set by hand: arrived_ms is compared with the time passed to current_snapshot,
  // while arrived_wall is what the snapshot shows as its time.
  reading.arrived_ms = 1000;
  reading.arrived_wall = kTime;
  testing::make_current(reading);
  const ReadingSnapshot s = current_snapshot(1000);
  EXPECT_EQ(s.ident, "45, 0, 1.6 D1.6");
  EXPECT_EQ(s.sequence, 1u);
  ASSERT_TRUE(s.primary.has_value());
  EXPECT_EQ(s.primary->text, "+1.2345");
  // This compares doubles exactly, so the value must be the same double as the literal, not merely
  // close to it.
  EXPECT_EQ(s.primary->value, 0.0012345);
  EXPECT_EQ(s.primary->prefix, "m");
  EXPECT_FALSE(s.secondary.has_value());
  EXPECT_EQ(s.statistics.count, 1);
  EXPECT_EQ(s.time, kTime);
  EXPECT_EQ(s.state, ReadingQuality::fresh);
  reading_run().start(0);
  // The same reading is now kStaleAfterMs past its arrival at 1000, and at exactly that age it
  // must already count as stale.
  EXPECT_EQ(current_snapshot(1000 + kStaleAfterMs).state, ReadingQuality::stale);
}

}  // namespace
}  // namespace dialwise
