// The key queue, the key codes and the aspect correction of the window.
#include "screen/window_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <GL/freeglut.h>

namespace dialwise {
namespace {

// Turns typed keys into byte strings, queues them in order of arrival, and works out the size that
// gives a window its surface's shape back. A key without a character becomes a zero byte and a
// scan code from the table here, and a key missing from it becomes an empty string, which the
// queue drops. The size correction first asks whether the shape already fits within a pixel.
struct SpecialKeyCode {
  int glut_key;
  unsigned char scan_code;
};

// The scan codes a PC keyboard reports for the keys without a character.
constexpr SpecialKeyCode kSpecialKeys[] = {
    {GLUT_KEY_F1, 59},        {GLUT_KEY_F2, 60},         {GLUT_KEY_F3, 61},
    {GLUT_KEY_F4, 62},        {GLUT_KEY_F5, 63},         {GLUT_KEY_F6, 64},
    {GLUT_KEY_F7, 65},        {GLUT_KEY_F8, 66},         {GLUT_KEY_F9, 67},
    {GLUT_KEY_F10, 68},       {GLUT_KEY_F11, 133},       {GLUT_KEY_F12, 134},
    {GLUT_KEY_HOME, 71},      {GLUT_KEY_UP, 72},         {GLUT_KEY_PAGE_UP, 73},
    {GLUT_KEY_LEFT, 75},      {GLUT_KEY_BEGIN, 76},      {GLUT_KEY_RIGHT, 77},
    {GLUT_KEY_END, 79},       {GLUT_KEY_DOWN, 80},       {GLUT_KEY_PAGE_DOWN, 81},
    {GLUT_KEY_INSERT, 82},    {GLUT_KEY_DELETE, 83},
};

double relative_change(int now, int before) {
  if (before <= 0) return 0.0;
  return std::abs(static_cast<double>(now) / before - 1.0);
}

int scaled(int length, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(length) * numerator / denominator));
}

}  // namespace

void KeyQueue::push(std::string key) {
  // A full queue drops the new key and keeps the older ones.
  if (key.empty() || keys_.size() >= kCapacity) return;
  keys_.push_back(std::move(key));
}

std::string KeyQueue::take() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string normal_key(unsigned char byte) { return std::string(1, static_cast<char>(byte)); }

std::string special_key(int glut_key) {
  for (const auto& entry : kSpecialKeys) {
    if (entry.glut_key == glut_key) return std::string{'\0', static_cast<char>(entry.scan_code)};
  }
  return {};
}

bool aspect_matches(WindowSize client, WindowSize surface) {
  if (client.width <= 0 || client.height <= 0 || surface.width <= 0 || surface.height <= 0) {
    return true;
  }
  // Either direction may fit, as rounding can differ by more than a pixel in one of them: for a
  // 100x400 surface, a 101x406 client is 2 off in height (404) but only 1 off in width (102).
  return std::abs(scaled(client.width, surface.height, surface.width) - client.height) <= 1 ||
         std::abs(scaled(client.height, surface.width, surface.height) - client.width) <= 1;
}

std::optional<WindowSize> aspect_corrected_size(WindowSize client, WindowSize last_set,
                                                WindowSize surface) {
  if (aspect_matches(client, surface)) return std::nullopt;
  // The side that changed more since the last set size is kept, width on a tie: from 640x400 to
  // 800x400 with a 640x400 surface, the width stays and the height becomes 500.
  const bool keep_width = relative_change(client.width, last_set.width) >=
                          relative_change(client.height, last_set.height);
  WindowSize corrected = client;
  if (keep_width) {
    corrected.height = std::max(1, scaled(client.width, surface.height, surface.width));
  } else {
    corrected.width = std::max(1, scaled(client.height, surface.width, surface.height));
  }
  return corrected;
}

}  // namespace dialwise
