// The reading page of dialwise.exe under Wine, served by its Winsock listener: curl
// gets the page with the reading, a client that sends nothing gets the 404, and
// headless Chromium shows the page green on black (build/screenshots/wine_web_page.png).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/browser_page.h"
#include "tests/support/loopback_client.h"
#include "tests/support/web_program.h"
#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nServer: zq\r\nContent-Type: text/html\r\n"
    "Content-Length: 0\r\nConnection: close\r\n\r\n";

std::string curl(int port) {
  TempDir dir;
  const std::string out = dir.path() + "/page";
  const std::string command = "curl -s -m 10 -D - -o - http://127.0.0.1:" + std::to_string(port) +
                              "/ >'" + out + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return read_file(out);
}

using WineWeb = WineTest;

TEST_F(WineWeb, CurlGetsThePageASilentClientThe404AndChromiumShowsIt) {
  const int port = free_local_port();
  ASSERT_NE(port, 0);
  start({"COM7", "-nolog", "-port" + std::to_string(port)});
  sim->feed("+10.000E+3 OHMS, +100.00E-6 AAC\r\n");
  ASSERT_TRUE(run->wait_for_title("| +10.000k")) << run->title();

  // The listener opens on the first pass after start; curl may come before it.
  std::string answer;
  wait_until([&] { return !(answer = curl(port)).empty(); }, nullptr, seconds(20));
  ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
  const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
  EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
            std::string::npos);
  // The page names the program and shows both displays, micro and ohm as entities.
  for (const char* part : {"dialwise", "+10.000", "k&#8486;", "+100.00", "&micro;A"}) {
    EXPECT_NE(body.find(part), std::string::npos) << part << " not in\n" << body;
  }

  // A client that connects and says nothing within the 100 ms wait.
  EXPECT_EQ(http_exchange(port, ""), kNotFound);

  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no " << kChromium;
  const std::string shot = screenshot_path("wine_web_page");
  const BrowserShot browser =
      chromium_screenshot("http://127.0.0.1:" + std::to_string(port) + "/", shot, 800, 600);
  ASSERT_TRUE(browser.ok) << browser.log;
  const PageLook page = look_at_page(shot, 800, 600);
  EXPECT_GT(page.black, page.pixels * 8 / 10);
  EXPECT_TRUE(page.black_corners);
  EXPECT_GE(page.bands, 3);
  EXPECT_GE(page.tallest, 40);
}

}  // namespace
}  // namespace dialwise::testing
