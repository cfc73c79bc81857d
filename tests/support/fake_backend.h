// A window backend for tests: keeps what the window would show by applying the
// facility's changes to a picture of its own (so a test can compare it with the
// whole picture), counts frames and titles, and plays back scripted keys, resizes,
// a close request, Ctrl+Break and error-box answers, some of them only from a given
// event round or at a given time of the fake clock (an event that ends a wait).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/toolkit/backend.h"
#include "tests/support/test_files.h"

namespace dialwise::testing {

class FakeBackend final : public Backend {
 public:
  void screen_changed(int width, int height) override;
  void show_picture(const Surface& picture, const PictureChanges& changes,
                    PictureKind kind) override;
  void set_title(const std::string& cp437) override { titles.push_back(cp437); }
  void set_icon() override { ++icons; }
  void centre() override { ++centres; }
  int desktop_width() override { return desktop_w; }
  int desktop_height() override { return desktop_h; }
  bool window_exists() override { return exists; }
  std::string monospace_font_file() override { return monospace_file; }
  void beep() override { ++beeps; }
  void process_events() override;
  // Advances the fake clock to the time limit or to the next scripted event,
  // whichever comes first (by 10 ms when there is neither).
  void wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable> also) override;
  std::string take_key() override;
  bool take_resize(int& width, int& height) override;
  bool end_requested() override { return close || ctrl_break; }
  void set_end_check(std::function<void()> check) override { end_check_ = std::move(check); }

  // The box looks once at the end check (as a box that waits does), then answers.
  bool ask_continue(const std::string& title, const std::string& message) override;
  void show_message(const std::string& title, const std::string& message) override;

  // Runs the action when process_events() is called for the round-th time (1-based).
  void at_round(int round, std::function<void()> action);
  // Runs the action when a wait reaches this time of the fake clock; the wait ends there.
  void at_ms(int64_t ms, std::function<void()> action);

  // What the facility did.
  std::vector<std::pair<int, int>> screen_sizes;
  int text_frames = 0;
  int surface_frames = 0;
  std::optional<Surface> shown;  // the window's picture, changes applied
  std::optional<PictureKind> shown_kind;
  PictureChanges last_changes;
  long long pixels_sent = 0;  // pixels in the rectangles of every frame
  int scrolls = 0;
  std::vector<std::string> titles;
  int icons = 0;
  int centres = 0;
  int beeps = 0;
  std::string monospace_file = kMonospaceFontFile;  // a real font: surfaces start with it
  int event_rounds = 0;
  int waits = 0;
  std::vector<platform::Waitable> waited_on;  // what the last wait slept on besides the window
  std::vector<int64_t> wait_limits;           // the time limit of every wait (-1: none)
  std::vector<std::string> box_titles;
  std::vector<std::string> box_messages;

  // What the user does.
  std::deque<std::string> keys;
  std::deque<std::pair<int, int>> resizes;
  bool close = false;
  bool ctrl_break = false;
  bool exists = true;
  std::deque<bool> answers;  // error box: true = Yes; Yes when the script has run out
  int desktop_w = 1920;
  int desktop_h = 1080;

 private:
  std::multimap<int, std::function<void()>> scripted_;
  std::multimap<int64_t, std::function<void()>> timed_;
  std::function<void()> end_check_;
};

}  // namespace dialwise::testing
