// Headless Chromium and what its screenshot shows.
#include "tests/support/browser_page.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace dialwise::testing {
namespace {

// Single quotes make the shell take spaces, & and ? in a path or URL literally; the text must not
// contain a single quote itself.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct Rgb8 {
  int r, g, b;
};

// The screenshot as raw RGB rows, through ImageMagick.
std::vector<Rgb8> png_pixels(const std::string& png, const std::string& raw_path) {
  const std::string command =
      "convert " + quoted(png) + " -depth 8 rgb:" + quoted(raw_path) + " 2>/dev/null";
  std::vector<Rgb8> pixels;
  // A failed conversion gives an empty vector, which look_at_page() then rejects by its pixel
  // count.
  if (std::system(command.c_str()) != 0) return pixels;
  const std::string raw = read_file(raw_path);
  // Only whole triples are read: 7 bytes give two pixels and the last byte is dropped.
  for (size_t at = 0; at + 2 < raw.size(); at += 3) {
    // Where char is signed, a byte of 255 would become -1 and pass is_black() as dark, hence the
    // casts.
    pixels.push_back({static_cast<unsigned char>(raw[at]), static_cast<unsigned char>(raw[at + 1]),
                      static_cast<unsigned char>(raw[at + 2])});
  }
  return pixels;
}

bool is_black(const Rgb8& p) { return p.r < 16 && p.g < 16 && p.b < 16; }
// A half-blended edge such as (0, 120, 0) is neither green nor black, so the two counts need not
// add up to all pixels.
bool is_green(const Rgb8& p) { return p.g >= 200 && p.r <= 60 && p.b <= 60; }

}  // namespace

BrowserShot chromium_screenshot(const std::string& url, const std::string& png, int width,
                                int height) {
  TempDir browser_home;
  std::filesystem::create_directories(std::filesystem::path(png).parent_path());
  // With an older screenshot gone, the file existing afterwards proves that this run wrote it.
  std::filesystem::remove(png);
  // The page asks https://dialwise.example/ for its icon and font. The resolver rule
  // makes every name but the loopback address fail at once, so the browser never
  // waits for a network the machine may not have; --timeout ends a load that hangs.
  const std::string log = browser_home.path() + "/chromium.log";
  // The outer timeout sends TERM after 60 s and KILL 5 s later, and its nonzero status then makes
  // the shot not ok.
  const std::string command =
      "HOME=" + quoted(browser_home.path()) + " timeout -k 5 60 " + kChromium +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --user-data-dir=" +
      quoted(browser_home.path() + "/profile") + " --window-size=" + std::to_string(width) + "," +
      std::to_string(height) +
      " --host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'"
      " --timeout=20000 --screenshot=" +
      quoted(png) + " " + quoted(url) + " >" + quoted(log) + " 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  BrowserShot shot;
  shot.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  shot.log = read_file(log);
  shot.ok = status == 0 && std::filesystem::exists(png);
  return shot;
}

PageLook look_at_page(const std::string& png, int width, int height) {
  PageLook look;
  TempDir scratch;
  const std::vector<Rgb8> pixels = png_pixels(png, scratch.path() + "/shot.rgb");
  look.pixels = pixels.size();
  // The lookups below index by width and height, so a picture of another size stops here with only
  // its pixel count set.
  if (pixels.size() != static_cast<size_t>(width) * height) return look;
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
  look.black = static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), is_black));
  look.green = static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), is_green));
  // Sampled two pixels in from the edges; the bottom right corner is not looked at.
  look.black_corners =
      is_black(at(2, 2)) && is_black(at(width - 3, 2)) && is_black(at(2, height - 3));
  int run = 0;
  // One green pixel marks a row, and a row without any closes the band: rows no, yes, yes, no, yes
  // give two bands, the tallest 2.
  for (int y = 0; y < height; ++y) {
    bool any = false;
    for (int x = 0; x < width && !any; ++x) any = is_green(at(x, y));
    if (any) {
      if (run == 0) ++look.bands;
      look.tallest = std::max(look.tallest, ++run);
    } else {
      run = 0;
    }
  }
  return look;
}

}  // namespace dialwise::testing
