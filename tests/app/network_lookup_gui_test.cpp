// The program with a name server that hangs: the program runs in this process on the
// real X server, its network the system's own except that each lookup holds back its
// answer (a fake behind the platform interface). While a reconnection's lookup hangs
// for 5 s, the window takes keys, the title follows them and the page answers; then
// the meter is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "platform/posix/platform_services.h"
#include "screen/x11/window_backend.h"
#include "tests/support/fake_network.h"
#include "tests/support/loopback_client.h"
#include "tests/support/meter_sim.h"
#include "tests/support/ser2net_server.h"
#include "tests/support/x11_tools.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string web_get(int port, const std::string& path) {
  LoopbackClient client(port);
  if (!client.connected()) return {};
  client.send_text("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
  return client.read_until_closed(3000);
}

TEST(NetworkLookup, WhileALookupHangsTheWindowKeysAndPageRespond) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  Ser2netServer server({sim.device(), "9600n81", {"chardelay: false"}});
  ASSERT_TRUE(server.running()) << server.error();

  const std::string port = "socket://localhost:" + std::to_string(server.raw_port());
  const int web = free_local_port();
  std::vector<std::string> words = {"dialwise", port, "-port" + std::to_string(web), "-nolog"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  platform::Services services =
      platform::posix::platform_services(static_cast<int>(argv.size()), argv.data());
  SlowLookups network(platform::posix::posix_network(), milliseconds(0));
  services.network = &network;
  platform::install_services(services);

  // The program finds its digit font beside its executable: this test's.
  const std::filesystem::path beside =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "unit.ttf";
  std::filesystem::copy_file(DIALWISE_BUILD_DIR "/unit.ttf", beside,
                             std::filesystem::copy_options::overwrite_existing);

  int exit_code = -1;
  std::thread program([&] {
    X11Backend backend;
    exit_code = main_program(backend);
  });
  X11Session x;
  // However the test ends, the program's window is closed and its thread joined.
  struct Ending {
    X11Session& x;
    std::thread& program;
    ~Ending() {
      if (!program.joinable()) return;
      wait_until([&] { return !x.find_by_pid(getpid()).empty(); }, [] {}, seconds(10));
      for (XWindowId window : x.find_by_pid(getpid())) x.send_delete_window(window);
      program.join();
    }
  } ending{x, program};
  XWindowId window = 0;
  auto title = [&] { return x.wm_name(window).value_or(""); };
  auto title_is = [&](const std::string& wanted) {
    return wait_until(
        [&] {
          if (window == 0) {
            const std::vector<XWindowId> windows = x.find_by_pid(getpid());
            if (!windows.empty()) window = windows.front();
          }
          return window != 0 && title() == wanted;
        },
        [] {}, seconds(15));
  };
  // The title begins with the program's name: this test's executable.
  ASSERT_TRUE(wait_until(
      [&] {
        const std::vector<XWindowId> windows = x.find_by_pid(getpid());
        if (!windows.empty()) window = windows.front();
        return window != 0 && title().find(" | ") != std::string::npos;
      },
      [] {}, seconds(10)))
      << title();
  const std::string named = title().substr(0, title().find(" | "));
  EXPECT_NE(named.find("(" + port + ") 45, 0, 1.6 D1.6"), std::string::npos) << named;
  sim.feed("+1.1111E+0 VDC\n");
  ASSERT_TRUE(title_is(named + " | +1.1111V")) << title();

  // The server goes; the reconnection's lookup hangs for 5 s.
  network.set_delay(seconds(5));
  const size_t lookups = network.lookups();
  server.stop();
  ASSERT_TRUE(title_is(named + " | +1.1111V (no data)")) << title();
  ASSERT_TRUE(wait_until([&] { return network.lookups() > lookups; }, [] {}, seconds(5)));
  ASSERT_TRUE(network.last_still_hangs());
  x.send_key(window, "h");
  EXPECT_TRUE(title_is(named + " | +1.1111V (no data) (hold)")) << title();
  const std::string json = web_get(web, "/reading.json");
  EXPECT_NE(json.find("\"stale\":true"), std::string::npos) << json;
  x.send_key(window, "h");
  EXPECT_TRUE(title_is(named + " | +1.1111V (no data)")) << title();
  EXPECT_TRUE(network.last_still_hangs()) << "the keys and the page were served after the hang";

  // The name comes back and the meter with it.
  ASSERT_TRUE(server.start()) << server.error();
  EXPECT_TRUE(wait_until(
      [&] {
        sim.feed("+2.2222E+0 VDC\n");
        return title() == named + " | +2.2222V";
      },
      [] { std::this_thread::sleep_for(milliseconds(200)); }, seconds(15)))
      << title();
  x.send_key(window, "Escape");
  program.join();
  EXPECT_EQ(exit_code, 0);
  platform::install_services({});
}

}  // namespace
}  // namespace dialwise::testing
