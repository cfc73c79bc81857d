// The key queue, the key codes and the aspect correction of the window.
#include "screen/toolkit/window_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace dialwise {
namespace {

// Queues typed keys in order, builds the strings that stand for them, and reshapes a window to its
// surface's proportions. aspect_corrected_size() first asks aspect_matches(), and both get their
// lengths from scaled().
double relative_change(int now, int before) {
  if (before <= 0) return 0.0;
  return std::abs(static_cast<double>(now) / before - 1.0);
}

int scaled(int length, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(length) * numerator / denominator));
}

}  // namespace

void KeyQueue::push(std::string key) {
  // An empty key is refused because take() returns an empty string to say that nothing waits.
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

std::string scan_code_key(unsigned char scan_code) {
  // Built from a list of characters, since a C string would end at the leading zero.
  return std::string{'\0', static_cast<char>(scan_code)};
}

bool aspect_matches(WindowSize client, WindowSize surface) {
  // Sizes without area count as matching, which keeps zero out of the divisions below and leaves
  // such a window uncorrected.
  if (client.width <= 0 || client.height <= 0 || surface.width <= 0 || surface.height <= 0) {
    return true;
  }
  // Either direction may match. For a surface of 100 by 1000, a client of 100 by 1004 is 4 off in
  // height but exact in width.
  return std::abs(scaled(client.width, surface.height, surface.width) - client.height) <= 1 ||
         std::abs(scaled(client.height, surface.width, surface.height) - client.width) <= 1;
}

std::optional<WindowSize> aspect_corrected_size(WindowSize client, WindowSize last_set,
                                                WindowSize surface) {
  if (aspect_matches(client, surface)) return std::nullopt;
  // Equal changes keep the width. From 640 by 400 to 800 by 420 the width changed by 0.25 and the
  // height by 0.05, so a 640 by 400 surface gives 800 by 500.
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
