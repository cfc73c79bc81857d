// dialwise.exe under Wine on a meter behind ser2net, through Winsock: the raw and the
// RFC 2217 URL (which sets the far port to 9600 8N1), a refused connection with its
// reason on the red screen; and a run captured with --capture and played back with
// replay:, Windows paths and all.
#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/loopback_client.h"
#include "tests/support/ser2net_server.h"
#include "tests/support/text_screen.h"
#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

// Drives the real program from outside: a test starts it through the shared fixture, waits on the
// window title or the screen for proof of a state, then sends a key and expects exit code 0. The
// URL test puts a simulated meter behind a local server, the refusal test needs no meter at all,
// and the capture test feeds the second run from the file that the first one wrote. The fixture's
// run is reset between two programs of one test.
const Rgb kRed{170, 0, 0};
const Rgb kYellow{255, 255, 85};

using WineNetwork = WineTest;

TEST_F(WineNetwork, EachUrlThroughWinsockCarriesTheMeter) {
  for (const bool rfc2217 : {false, true}) {
    SCOPED_TRACE(rfc2217 ? "rfc2217" : "socket");
    MeterSim meter({"--stdin", "--rate", "20"}, true);
    ASSERT_FALSE(meter.device().empty());
    // The RFC 2217 port starts at 115200, so finding 9600 8N1 on the device later proves that the
    // program changed it. A raw socket cannot carry line settings, so that server must already
    // start at 9600.
    Ser2netServer server({meter.device(), rfc2217 ? "115200n81" : "9600n81", {"chardelay: false"}});
    ASSERT_TRUE(server.running()) << server.error();
    const std::string port = rfc2217
                                 ? "rfc2217://127.0.0.1:" + std::to_string(server.rfc2217_port())
                                 : "socket://127.0.0.1:" + std::to_string(server.raw_port());
    start_program({port, "-nolog"});
    const std::string fixed = "dialwise (" + port + ") 45, 0, 1.6 D1.6";
    ASSERT_TRUE(run->wait_for_title(fixed, seconds(30))) << run->title() << run->error_output();
    EXPECT_EQ(device_line_settings(meter.device()), "9600 8N1");
    meter.feed("+1.2345E+0 VDC\r\n");
    EXPECT_TRUE(wait_for_unicode_title(*run, fixed + " | +1.2345V")) << unicode_title(*run);
    ASSERT_TRUE(type_key(run->wait_for_window(), "Escape"));
    EXPECT_EQ(run->wait_exit(seconds(20)), 0);
    // The fixture's run outlives this round's meter and server, so it is dropped first, while both
    // still exist.
    run.reset();
  }
}

TEST_F(WineNetwork, ARefusedConnectionGivesTheRedScreenWithTheReason) {
  // Nothing listens on this port, which makes the connection fail at once as refused.
  const std::string port = "socket://127.0.0.1:" + std::to_string(free_local_port());
  start_program({port});
  const std::string not_found = "Fluke Not Found on " + port + " !";
  // Declared outside the lambda so that the last picture is still there to save when the wait
  // times out.
  Capture shot;
  const bool red = wait_until(
      [&] {
        shot = run->x().capture_on_top(run->wait_for_window());
        return whole_screen_in(shot, kRed) &&
               cell_pattern(shot, 5, kYellow) ==
                   text_pattern(std::min(15, 58 - static_cast<int>(not_found.size())), not_found) &&
               cell_pattern(shot, 9, kYellow) ==
                   text_pattern(3, "Why: connection refused (127.0.0.1)");
      },
      nullptr, seconds(30));
  shot.write_png(screenshot_path("wine_network_refused"));
  EXPECT_TRUE(red) << "no red screen with the reason";
  ASSERT_TRUE(type_key(run->wait_for_window(), "space"));
  EXPECT_EQ(run->wait_exit(seconds(20)), 0);
}

TEST_F(WineNetwork, ARunCapturedThenReplayed) {
  start_sim();
  TempDir dir;
  const std::string capture = dir.path() + "/run.cap";
  start_program({"COM7", "-nolog", "--capture", windows_path(capture)});
  ASSERT_TRUE(run->wait_for_title("dialwise (COM7) 45, 0, 1.6 D1.6", seconds(30))) << run->title();
  sim->feed("+7.7777E+0 VDC\r\n");
  ASSERT_TRUE(wait_for_unicode_title(*run, "| +7.7777V")) << unicode_title(*run);
  ASSERT_TRUE(type_key(run->wait_for_window(), "Escape"));
  EXPECT_EQ(run->wait_exit(seconds(20)), 0);
  run.reset();
  const std::string recorded = read_file(capture);
  EXPECT_EQ(recorded.rfind("# dialwise capture 1\n", 0), 0u) << recorded;
  // The capture spells CR and LF as backslash escapes, so one event stays on one line; only the
  // last \n here is a real line end.
  EXPECT_NE(recorded.find(" > *IDN?\\r\\n\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("+7.7777E+0 VDC\\r\\n\n"), std::string::npos) << recorded;

  const std::string port = "replay:" + windows_path(capture);
  start_program({port, "-nolog"});
  EXPECT_TRUE(wait_for_unicode_title(*run, "dialwise (" + port + ") 45, 0, 1.6 D1.6 | +7.7777V"))
      << unicode_title(*run);
  // Nothing is fed in this run: once the recording is used up, the last value stays in the title,
  // marked as without data.
  EXPECT_TRUE(wait_for_unicode_title(*run, "+7.7777V (no data)")) << unicode_title(*run);
  ASSERT_TRUE(type_key(run->wait_for_window(), "Escape"));
  EXPECT_EQ(run->wait_exit(seconds(20)), 0);
}

}  // namespace
}  // namespace dialwise::testing
