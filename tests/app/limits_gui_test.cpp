// The limits at the bench, on the real program, the simulated meter and the X server:
// the digits in red above and blue below, the title's marks, one XkbBell event per
// crossing as another client of the server sees them, the alarm in /reading.json and
// /metrics, table rows in the alarm's colours, the user's program started with the
// event in its environment (and a meter whose text is shell syntax running nothing),
// and the zero and the scale shown in the window and JSON while the logs keep the
// meter's bytes. Screenshots in build/screenshots/limits_*.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/web_program.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/XKBlib.h>

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr Rgb kGreen{0, 170, 0};
constexpr Rgb kAlarmRed{255, 85, 85};
constexpr Rgb kAlarmBlue{85, 85, 255};

int count_all(const Capture& shot, Rgb colour) {
  int n = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) n += shot.at(x, y) == colour;
  }
  return n;
}

std::string body_of(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string get(int port, const std::string& path) {
  return body_of(http_exchange(
      port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The bells the server rings, as XKB tells a client that asked to hear of them: each
// names the window it rang for.
class BellWatch {
 public:
  BellWatch() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_, &opcode, &event_base_, &error, &major, &minor)) return;
    ok_ = XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display_, False);
  }
  ~BellWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return ok_; }
  // Bells for this window so far (everything the server has sent up to now).
  int bells_for(unsigned long window) {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != event_base_) continue;
      const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
      if (xkb->any.xkb_type == XkbBellNotify) ++bells_[xkb->bell.window];
    }
    return bells_[window];
  }

 private:
  Display* display_ = nullptr;
  int event_base_ = 0;
  bool ok_ = false;
  std::map<unsigned long, int> bells_;
};

WebProgramOptions fed(std::vector<std::string> extra) {
  WebProgramOptions options;
  options.sim_options = {"--stdin", "--rate", "50"};
  options.sim_stdin = true;
  options.extra_args = std::move(extra);
  return options;
}

// Feeds a line and waits until the JSON has it (its sequence number moved on).
std::string feed_and_read(WebProgram& web, const std::string& line) {
  const std::string before = get(web.port(), "/reading.json");
  web.sim().feed(line + "\n");
  std::string body;
  wait_until(
      [&] {
        body = get(web.port(), "/reading.json");
        return !body.empty() && body != before;
      },
      [] { std::this_thread::sleep_for(milliseconds(20)); }, seconds(5));
  return body;
}

Capture picture_when(ProgramRun& run, const std::string& name,
                     const std::function<bool(const Capture&)>& condition) {
  Capture shot;
  wait_until([&] { return condition(shot = run.screenshot(name)); }, [] {}, seconds(5));
  return shot;
}

TEST(Limits, ColoursTitleBellJsonAndMetricsFollowTheBand) {
  BellWatch bells;
  ASSERT_TRUE(bells.ok());
  WebProgram web(fed({"--low=3", "--high=4.2"}));
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  const XWindowId window = web.run().wait_for_window();
  ASSERT_NE(window, 0u);

  std::string json = feed_and_read(web, "+3.5000E+0 VDC");
  EXPECT_NE(json.find(R"("alarm":"none","limits":{"low":3,"high":4.2,"unit":"V","crossings":0)"),
            std::string::npos)
      << json;
  const Capture inside = picture_when(web.run(), "limits_inside",
                                      [](const Capture& c) { return count_all(c, kGreen) > 1000; });
  EXPECT_EQ(count_all(inside, kAlarmRed), 0);

  // Just above the high limit: red digits, the title's mark, one bell.
  json = feed_and_read(web, "+4.2001E+0 VDC");
  EXPECT_NE(json.find(R"("alarm":"high")"), std::string::npos) << json;
  EXPECT_TRUE(web.run().wait_for_title("+4.2001V (HIGH)")) << web.run().title();
  const Capture high = picture_when(
      web.run(), "limits_high", [](const Capture& c) { return count_all(c, kAlarmRed) > 1000; });
  EXPECT_GT(count_all(high, kAlarmRed), 1000);
  EXPECT_EQ(count_all(high, kGreen), 0);  // the primary display is all there is
  // Still above, and then an overload (which counts as above): no other bell.
  feed_and_read(web, "+5.0000E+0 VDC");
  feed_and_read(web, "+1E+9 VDC");
  EXPECT_EQ(bells.bells_for(window), 1);
  const std::string metrics = get(web.port(), "/metrics");
  EXPECT_NE(metrics.find("dialwise_alarm{limit=\"high\"} 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("dialwise_alarm{limit=\"low\"} 0\n"), std::string::npos);
  EXPECT_NE(metrics.find("dialwise_alarm_crossings_total 1\n"), std::string::npos);

  // Just below the low limit: blue, LOW, the second bell.
  json = feed_and_read(web, "+2.9999E+0 VDC");
  EXPECT_NE(json.find(R"("alarm":"low")"), std::string::npos) << json;
  EXPECT_TRUE(web.run().wait_for_title("+2.9999V (LOW)")) << web.run().title();
  const Capture low = picture_when(
      web.run(), "limits_low", [](const Capture& c) { return count_all(c, kAlarmBlue) > 1000; });
  EXPECT_GT(count_all(low, kAlarmBlue), 1000);
  EXPECT_EQ(count_all(low, kAlarmRed), 0);
  EXPECT_EQ(bells.bells_for(window), 2);

  // On the limit itself is inside: green again, the title plain.
  json = feed_and_read(web, "+3.0000E+0 VDC");
  EXPECT_NE(json.find(R"("alarm":"none")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("crossings":2)"), std::string::npos) << json;
  EXPECT_TRUE(
      wait_until([&] { return web.run().title().ends_with("| +3.0000V"); }, [] {}, seconds(5)))
      << web.run().title();
  const Capture back = picture_when(web.run(), "limits_back",
                                    [](const Capture& c) { return count_all(c, kGreen) > 1000; });
  EXPECT_EQ(count_all(back, kAlarmBlue), 0);
  EXPECT_EQ(bells.bells_for(window), 2);
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
}

TEST(Limits, QuietRingsNoBellAndTheKeysSetAndClearTheLimits) {
  BellWatch bells;
  ASSERT_TRUE(bells.ok());
  WebProgram web(fed({"--quiet"}));
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  const XWindowId window = web.run().wait_for_window();
  std::string json = feed_and_read(web, "+1.0000E+0 VDC");
  EXPECT_EQ(json.find("\"alarm\""), std::string::npos) << json;  // no limits: as ever
  // ] takes the reading on show as the high limit.
  web.run().key("bracketright");
  ASSERT_TRUE(wait_until(
      [&] { return get(web.port(), "/reading.json").find("\"high\":1,") != std::string::npos; },
      [] { std::this_thread::sleep_for(milliseconds(20)); }, seconds(5)));
  json = feed_and_read(web, "+1.5000E+0 VDC");
  EXPECT_NE(json.find(R"("alarm":"high")"), std::string::npos) << json;
  EXPECT_TRUE(web.run().wait_for_title("(HIGH)"));
  // \ clears them: no alarm field, no mark.
  web.run().key("backslash");
  ASSERT_TRUE(
      wait_until([&] { return web.run().title().ends_with("| +1.5000V"); }, [] {}, seconds(5)))
      << web.run().title();
  json = feed_and_read(web, "+1.6000E+0 VDC");
  EXPECT_EQ(json.find("\"alarm\""), std::string::npos) << json;
  EXPECT_EQ(bells.bells_for(window), 0);
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
}

TEST(Limits, TableRowsOutsideTheBandTakeTheAlarmColours) {
  WebProgram web(fed({"--low=3", "--high=4.2", "-rows5"}));
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  ASSERT_NE(web.run().wait_for_window(), 0u);
  feed_and_read(web, "+3.5000E+0 VDC");
  feed_and_read(web, "+4.5000E+0 VDC");
  feed_and_read(web, "+2.5000E+0 VDC");
  EXPECT_TRUE(web.run().wait_for_title("+2.5000V (LOW)")) << web.run().title();
  const Capture shot = picture_when(web.run(), "limits_table", [](const Capture& c) {
    return count_all(c, kAlarmRed) > 100 && count_all(c, kAlarmBlue) > 100;
  });
  EXPECT_GT(count_all(shot, kAlarmRed), 100);
  EXPECT_GT(count_all(shot, kAlarmBlue), 100);
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
}

// /usr/bin/env as the user's program prints the environment it was given to the
// program's standard output; the meter's unit is shell syntax that would make a file
// if anything ever handed it to a shell.
TEST(Limits, TheUsersProgramGetsTheEventAndTheMetersTextRunsNothing) {
  WebProgram web(fed({"--high=1", "--on-alarm", "/usr/bin/env"}));
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  const std::string unit = "$(touch${IFS}pwned);touch${IFS}pwned2`touch${IFS}pwned3`";
  feed_and_read(web, "+0.5000E+0 " + unit);
  feed_and_read(web, "+2.5000E+0 " + unit);
  ASSERT_TRUE(wait_until(
      [&] { return web.run().output().find("DIALWISE_ALARM_TIME=") != std::string::npos; },
      [] { std::this_thread::sleep_for(milliseconds(20)); }, seconds(5)))
      << web.run().output();
  const std::string out = web.run().output();
  EXPECT_NE(out.find("DIALWISE_ALARM=high\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DIALWISE_ALARM_VALUE=2.5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DIALWISE_ALARM_UNIT=" + unit + "\n"), std::string::npos) << out;
  for (const char* made : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(std::filesystem::exists(web.run().work_dir() + "/" + made)) << made;
  }
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
}

TEST(Limits, AProgramThatCannotStartIsToldOnceOnStandardError) {
  WebProgram web(fed({"--high=1", "--on-alarm", "/nonexistent/page-me"}));
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  for (int i = 0; i < 2; ++i) {
    feed_and_read(web, "+0.5000E+0 VDC");
    feed_and_read(web, "+2.5000E+0 VDC");
    std::this_thread::sleep_for(milliseconds(1100));  // past the second between starts
  }
  const std::string told = web.run().error_output();
  const std::string line = "--on-alarm /nonexistent/page-me: cannot start it: ";
  EXPECT_NE(told.find(line), std::string::npos) << told;
  EXPECT_EQ(told.find(line), told.rfind(line)) << told;
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
}

TEST(Limits, ZeroAndScaleShowDerivedValuesWhileTheLogsKeepTheMetersBytes) {
  WebProgram web(fed({"--scale=10,0,A"}));
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  std::string json = feed_and_read(web, "+12.500E-3 VDC");
  EXPECT_NE(json.find(R"("scaled":{"text":"+125.00","value":0.125,"unit":"A","prefix":"m")"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("primary":{"text":"+12.500","value":0.0125)"), std::string::npos) << json;
  EXPECT_TRUE(web.run().wait_for_title("| +125.00mA (+12.500mV)")) << web.run().title();
  // Z takes the scaled reading on show as the zero.
  web.run().key("z");
  EXPECT_TRUE(web.run().wait_for_title("| +0.0000A REL (+12.500mV)")) << web.run().title();
  json = feed_and_read(web, "+13.000E-3 VDC");
  EXPECT_NE(json.find(R"("relative":{"text":"+5.0000","value":0.00)"), std::string::npos) << json;
  EXPECT_TRUE(web.run().wait_for_title("| +5.0000mA REL (+13.000mV)")) << web.run().title();
  const std::string metrics = get(web.port(), "/metrics");
  EXPECT_NE(metrics.find("dialwise_scaled_reading{unit=\"A\"} 0.1"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("dialwise_relative_reading{unit=\"A\"} 0.00"), std::string::npos)
      << metrics;
  // Another mode clears the zero.
  json = feed_and_read(web, "+13.000E-3 VAC");
  EXPECT_EQ(json.find("\"relative\""), std::string::npos) << json;
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
  // The logs have the meter's values, as without a scale or a zero.
  const std::string csv = read_file(web.csv_path());
  EXPECT_NE(csv.find("+12.500"), std::string::npos) << csv;
  EXPECT_NE(csv.find("+13.000"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("125.00"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("5.0000"), std::string::npos) << csv;
}

}  // namespace
}  // namespace dialwise::testing
