// The reading page in a real browser: headless Chromium loads it from the running
// program and takes a screenshot, which must show green text on black with the
// reading. The screenshot is kept as build/screenshots/web_page.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tests/support/browser_page.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

TEST(WebPageInBrowser, ChromiumShowsTheReadingGreenOnBlack) {
  if (access(kChromium, X_OK) != 0) {
    GTEST_SKIP() << kChromium << " is not installed: no browser to load the page with";
  }
  WebProgramOptions options;
  options.sim_options = {"--stdin", "--rate", "20"};
  options.sim_stdin = true;
  options.extra_args = {"-nolog"};
  WebProgram web(options);
  ASSERT_TRUE(web.started());
  web.sim().feed("+10.000E+3 OHMS, +100.00E-6 AAC\n");
  ASSERT_TRUE(
      web.run().wait_for_title("| +10.000k\xEA / +100.00\xE6"
                               "A"));
  ASSERT_TRUE(web.wait_for_listener());

  const std::string shot = screenshot_path("web_page");
  const BrowserShot browser = chromium_screenshot(
      "http://127.0.0.1:" + std::to_string(web.port()) + "/", shot, kWidth, kHeight);
  ASSERT_TRUE(browser.ok) << browser.log;
  std::cout << "[ figures  ] chromium loaded the page and took the screenshot in "
            << browser.seconds << " s\n";

  const PageLook page = look_at_page(shot, kWidth, kHeight);
  ASSERT_EQ(page.pixels, static_cast<size_t>(kWidth * kHeight));
  // A black page: mostly black pixels, black corners.
  EXPECT_GT(page.black, page.pixels * 8 / 10);
  EXPECT_TRUE(page.black_corners);

  // Green text: the date line, the large value, its unit, the second display. Rows
  // with green pixels form bands; the value of the first display is the tallest.
  EXPECT_GT(page.green, 1000u);
  EXPECT_GE(page.bands, 3);
  EXPECT_GE(page.tallest, 40);  // digits 13 % of the 600-pixel height are about 55 high
  std::cout << "[ figures  ] " << page.black << " black and " << page.green << " green of "
            << page.pixels << " pixels; " << page.bands << " bands of text, the tallest "
            << page.tallest << " rows\n";
}

}  // namespace
}  // namespace dialwise::testing
