// The recording window backend for tests.
#include "tests/support/fake_backend.h"

#include <algorithm>

#include "platform/services.h"
#include "screen/toolkit/text_picture.h"

namespace dialwise::testing {

// Plays the window's part: pictures and their changes are applied to the copy in `shown`, and
// counters keep what was sent. Scripted actions wait in two maps, one keyed by event round and run
// by process_events(), one keyed by clock time and run by wait_for_events(), which sleeps on the
// installed platform clock.
void FakeBackend::screen_changed(int width, int height) {
  screen_sizes.emplace_back(width, height);
}

void FakeBackend::show_picture(const Surface& picture, const PictureChanges& changes,
                               PictureKind kind) {
  ++(kind == PictureKind::kTextGrid ? text_frames : surface_frames);
  last_changes = changes;
  // Scrolls and rectangles only make sense on a copy of the same size, so the first picture and
  // each change of size replace it whole.
  const bool whole = changes.everything || !shown || shown->width != picture.width ||
                     shown->height != picture.height;
  if (whole) {
    shown = picture;
    pixels_sent += picture.bounds().area();
  } else {
    // The scroll goes first because the rectangles hold rows of the finished picture; scrolling
    // after them would move the fresh pixels away.
    if (changes.scroll) {
      scroll_rows(*shown, *changes.scroll);
      ++scrolls;
    }
    for (const PixelRect& rect : changes.rects) {
      const PixelRect inside = intersection(rect, picture.bounds());
      for (int y = inside.y; y < inside.bottom(); ++y) {
        std::copy_n(picture.row(y) + inside.x, inside.width, &shown->at(inside.x, y));
      }
      pixels_sent += inside.area();
    }
    shown->palette = picture.palette;
  }
  shown_kind = kind;
}

void FakeBackend::process_events() {
  ++event_rounds;
  auto [first, last] = scripted_.equal_range(event_rounds);
  for (auto it = first; it != last; ++it) it->second();
}

void FakeBackend::wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable> also) {
  ++waits;
  waited_on.assign(also.begin(), also.end());
  wait_limits.push_back(timeout_ms);
  platform::Clock& clock = platform::clock();
  const int64_t now = clock.monotonic_ms();
  int64_t until = timeout_ms < 0 ? now + 10 : now + timeout_ms;
  const auto next = timed_.begin();
  const bool event_first = next != timed_.end() && next->first <= until;
  // With the clock at 1000000, a limit of 100 and an event at 1000040, this sleeps 40 ms; an
  // overdue event gives no sleep at all.
  if (event_first) until = std::max(now, next->first);
  clock.sleep_ms(until - now);
  if (event_first) {
    // Taken out of the map before it runs, so the action can script further events and does not
    // run twice. Two events at the same time need two waits.
    auto action = std::move(next->second);
    timed_.erase(next);
    action();
  }
}

std::string FakeBackend::take_key() {
  if (keys.empty()) return "";
  std::string key = keys.front();
  keys.pop_front();
  return key;
}

bool FakeBackend::take_resize(int& width, int& height) {
  if (resizes.empty()) return false;
  width = resizes.front().first;
  height = resizes.front().second;
  resizes.pop_front();
  return true;
}

bool FakeBackend::ask_continue(const std::string& title, const std::string& message) {
  box_titles.push_back(title);
  box_messages.push_back(message);
  if (end_check_) end_check_();
  if (answers.empty()) return true;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void FakeBackend::show_message(const std::string& title, const std::string& message) {
  box_titles.push_back(title);
  box_messages.push_back(message);
  if (end_check_) end_check_();
}

void FakeBackend::at_round(int round, std::function<void()> action) {
  scripted_.emplace(round, std::move(action));
}

void FakeBackend::at_ms(int64_t ms, std::function<void()> action) {
  timed_.emplace(ms, std::move(action));
}

}  // namespace dialwise::testing
