// A window backend for tests: remembers what the facility showed (sizes, the last
// text grid and surface, titles, counts) and plays back scripted keys, resizes, a
// close request and error-box answers, some of them only from a given event round.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/facility/backend.h"
#include "tests/support/test_files.h"

namespace dialwise::testing {

class FakeBackend final : public Backend {
 public:
  void screen_changed(int width, int height) override;
  void display_text(const TextGrid& grid) override;
  void display_surface(const Surface& surface) override;
  void set_title(const std::string& cp437) override { titles.push_back(cp437); }
  void set_icon() override { ++icons; }
  void centre() override { ++centres; }
  int desktop_width() override { return desktop_w; }
  int desktop_height() override { return desktop_h; }
  bool window_exists() override { return exists; }
  std::string monospace_font_file() override { return monospace_file; }
  void beep() override { ++beeps; }
  void process_events() override;
  std::string take_key() override;
  bool take_resize(int& width, int& height) override;
  bool close_requested() override { return close; }

  bool ask_continue(const std::string& title, const std::string& message) override;
  void show_message(const std::string& title, const std::string& message) override;

  // Runs the action when process_events() is called for the round-th time (1-based).
  void at_round(int round, std::function<void()> action);

  // What the facility did.
  std::vector<std::pair<int, int>> screen_sizes;
  int text_frames = 0;
  int surface_frames = 0;
  std::optional<TextGrid> last_grid;
  std::optional<Surface> last_surface;
  std::vector<std::string> titles;
  int icons = 0;
  int centres = 0;
  int beeps = 0;
  std::string monospace_file = kMonospaceFontFile;  // a real font: surfaces start with it
  int event_rounds = 0;
  std::vector<std::string> box_titles;
  std::vector<std::string> box_messages;

  // What the user does.
  std::deque<std::string> keys;
  std::deque<std::pair<int, int>> resizes;
  bool close = false;
  bool exists = true;
  std::deque<bool> answers;  // error box: true = Yes; Yes when the script has run out
  int desktop_w = 1920;
  int desktop_h = 1080;

 private:
  std::multimap<int, std::function<void()>> scripted_;
};

}  // namespace dialwise::testing
