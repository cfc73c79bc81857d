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

#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

constexpr char kChromium[] = "/usr/bin/chromium";
constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct Rgb8 {
  int r, g, b;
};

// The screenshot as raw RGB rows, through ImageMagick.
std::vector<Rgb8> png_pixels(const std::string& png, const std::string& raw_path) {
  const std::string command =
      "convert " + quoted(png) + " -depth 8 rgb:" + quoted(raw_path) + " 2>/dev/null";
  std::vector<Rgb8> pixels;
  if (std::system(command.c_str()) != 0) return pixels;
  const std::string raw = read_file(raw_path);
  for (size_t at = 0; at + 2 < raw.size(); at += 3) {
    pixels.push_back({static_cast<unsigned char>(raw[at]),
                      static_cast<unsigned char>(raw[at + 1]),
                      static_cast<unsigned char>(raw[at + 2])});
  }
  return pixels;
}

bool is_black(const Rgb8& p) { return p.r < 16 && p.g < 16 && p.b < 16; }
// The page's #0f0, allowing for the anti-aliased edges of the glyphs.
bool is_green(const Rgb8& p) { return p.g >= 200 && p.r <= 60 && p.b <= 60; }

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
  ASSERT_TRUE(web.run().wait_for_title("| +10.000k\xEA / +100.00\xE6" "A"));
  ASSERT_TRUE(web.wait_for_listener());

  TempDir browser_home;
  const std::string shot = screenshot_path("web_page");
  std::filesystem::create_directories(std::filesystem::path(shot).parent_path());
  std::filesystem::remove(shot);
  // The page asks https://dialwise.example/ for its icon and font. The resolver rule
  // makes every name but the loopback address fail at once, so the browser never
  // waits for a network the machine may not have; --timeout ends a load that hangs.
  const std::string log = browser_home.path() + "/chromium.log";
  const std::string command =
      "HOME=" + quoted(browser_home.path()) + " timeout -k 5 60 " + kChromium +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --user-data-dir=" + quoted(browser_home.path() + "/profile") +
      " --window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight) +
      " --host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'"
      " --timeout=20000 --screenshot=" + quoted(shot) +
      " http://127.0.0.1:" + std::to_string(web.port()) + "/ >" + quoted(log) + " 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(status, 0) << read_file(log);
  ASSERT_TRUE(std::filesystem::exists(shot)) << read_file(log);
  std::cout << "[ figures  ] chromium loaded the page and took the screenshot in " << took
            << " s\n";

  const std::vector<Rgb8> pixels = png_pixels(shot, browser_home.path() + "/shot.rgb");
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; };

  // A black page: mostly black pixels, black corners.
  const size_t black = std::count_if(pixels.begin(), pixels.end(), is_black);
  EXPECT_GT(black, pixels.size() * 8 / 10);
  const std::pair<int, int> corners[] = {{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}};
  for (const auto& [x, y] : corners) {
    EXPECT_TRUE(is_black(at(x, y))) << x << "," << y;
  }

  // Green text: the date line, the large value, its unit, the second display. Rows
  // with green pixels form bands; the value of the first display is the tallest.
  const size_t green = std::count_if(pixels.begin(), pixels.end(), is_green);
  EXPECT_GT(green, 1000u);
  int bands = 0, tallest = 0, run = 0;
  for (int y = 0; y < kHeight; ++y) {
    bool any = false;
    for (int x = 0; x < kWidth && !any; ++x) any = is_green(at(x, y));
    if (any) {
      if (run == 0) ++bands;
      tallest = std::max(tallest, ++run);
    } else {
      run = 0;
    }
  }
  EXPECT_GE(bands, 3);
  EXPECT_GE(tallest, 40);  // digits 13 % of the 600-pixel height are about 55 high
  std::cout << "[ figures  ] " << black << " black and " << green << " green of "
            << pixels.size() << " pixels; " << bands << " bands of text, the tallest "
            << tallest << " rows\n";
}

}  // namespace
}  // namespace dialwise::testing
