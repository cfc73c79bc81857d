// The reading page in a real browser: headless Chromium loads a page and keeps a
// screenshot, which is then read back as what a person would see of it (black page,
// bands of green text). Shared by the tests of the Linux and the Windows program.
#pragma once

#include <cstddef>
#include <string>

namespace dialwise::testing {

inline constexpr char kChromium[] = "/usr/bin/chromium";

struct BrowserShot {
  bool ok = false;     // Chromium ended well and wrote the screenshot
  std::string log;     // what it said
  double seconds = 0;  // how long it took
};

// Loads the page at a loopback address and writes a width x height screenshot.
BrowserShot chromium_screenshot(const std::string& url, const std::string& png, int width,
                                int height);

// What the screenshot shows.
struct PageLook {
  size_t pixels = 0;
  size_t black = 0;
  size_t green = 0;  // the page's #0f0 (anti-aliased edges allowed)
  bool black_corners = false;
  int bands = 0;    // runs of rows with green pixels: the lines of text
  int tallest = 0;  // the highest band, the value of the first display
};
PageLook look_at_page(const std::string& png, int width, int height);

}  // namespace dialwise::testing
