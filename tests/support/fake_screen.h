// A screen facility for tests that records every call as a line of text
// ("color 15 0", "print ' Usage: ...' eol") and answers keys from a script. Its text
// operations also go to a real TextGrid, so tests can look at the cells.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "screen/toolkit/screen.h"
#include "screen/toolkit/text_grid.h"

namespace dialwise::testing {

class FakeScreen final : public Screen {
 public:
  FakeScreen();
  ~FakeScreen() override;

  void text_grid(int columns, int rows) override;
  void color(int foreground) override;
  void color(int foreground, int background) override;
  void clear() override;
  void locate(std::optional<int> row, std::optional<int> column, bool cursor_shown) override;
  void print(const std::string& text, bool line_end) override;
  void print_unwrapped(const std::string& text) override;
  void scroll_region(int first_row, int last_row) override;
  void scroll_region_reset() override;
  int current_row() override { return grid.current_row(); }

  int32_t new_surface(int width, int height) override;
  void free_surface(int32_t handle) override;
  int32_t surface_handle() override { return surface; }
  int width() override { return surface_width; }
  int height() override { return surface_height; }
  int32_t load_font(const std::string& path, int size) override;
  void free_font(int32_t handle) override;
  int font_height(int32_t handle) override;
  void select_font(int32_t handle) override;
  int text_width(const std::string& text) override;
  void draw_text(int x, int y, const std::string& text) override;
  void fill_rect(int x, int y, int w, int h) override;
  void clear_area(int x, int y, int w, int h) override;
  void palette_entry(int index, int red, int green, int blue) override;
  void present() override;

  void title(const std::string& text) override;
  void icon() override;
  void centre() override;
  int desktop_width() override { return desktop_w; }
  int desktop_height() override { return desktop_h; }
  bool ready() override { return true; }
  void beep() override;
  std::string monospace_font_file() override { return monospace_file; }
  void sleep(double seconds) override;
  std::string key() override;
  void wait_key() override;
  // Records "wait N" (N the ms to the due moment, or "wait" without one) and moves
  // the clock on to the due moment (by a second when nothing is due).
  void wait(const platform::WaitSet& set) override;
  bool resized() override;
  int client_width() override { return client_w; }
  int client_height() override { return client_h; }

  // What happened, one line per call.
  std::vector<std::string> calls;
  // Only the text printed, in order, with "\n" for each line end.
  std::string printed;
  std::string last_title;
  std::vector<platform::WaitSet> waits;  // every wait's set
  // Keys handed out by key() and consumed by wait_key(), in order.
  std::deque<std::string> keys;
  // Resize reports handed out by resized(), one per call while true.
  std::deque<bool> resize_reports;
  std::set<std::string> missing_fonts;                            // paths load_font fails on
  std::string monospace_file = "/usr/share/fonts/monospace.ttf";  // what the system has
  int desktop_w = 1920;
  int desktop_h = 1080;
  int client_w = 800;
  int client_h = 600;
  TextGrid grid{57, 12};
  int32_t surface = 0;
  int surface_width = 0;
  int surface_height = 0;
  double slept_seconds = 0;
  int key_waits = 0;
  int char_width = 10;  // text_width is this times the byte count

 private:
  int32_t next_handle_ = 1;
  int32_t selected_font_ = 0;
};

// Installs a FakeScreen for the life of a scope.
class ScopedFakeScreen {
 public:
  ScopedFakeScreen() { use_screen(&screen); }
  ~ScopedFakeScreen() { use_screen(nullptr); }
  FakeScreen screen;
};

}  // namespace dialwise::testing
