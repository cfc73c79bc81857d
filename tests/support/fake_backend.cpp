// The recording window backend for tests.
#include "tests/support/fake_backend.h"

#include "platform/services.h"

namespace dialwise::testing {

void FakeBackend::screen_changed(int width, int height) { screen_sizes.emplace_back(width, height); }

void FakeBackend::display_text(const TextGrid& grid) {
  ++text_frames;
  last_grid = grid;
}

void FakeBackend::display_surface(const Surface& surface) {
  ++surface_frames;
  last_surface = surface;
}

void FakeBackend::process_events() {
  ++event_rounds;
  auto [first, last] = scripted_.equal_range(event_rounds);
  for (auto it = first; it != last; ++it) it->second();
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
  // As a real box's modal loop: an end asked for from outside answers it like its
  // close button, with No.
  if (platform::end_requested()) return false;
  if (answers.empty()) return true;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void FakeBackend::show_message(const std::string& title, const std::string& message) {
  box_titles.push_back(title);
  box_messages.push_back(message);
}

void FakeBackend::at_round(int round, std::function<void()> action) {
  scripted_.emplace(round, std::move(action));
}

}  // namespace dialwise::testing
