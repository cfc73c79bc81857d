// The key queue, the key codes and the aspect correction, without a window.
#include "screen/toolkit/window_rules.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

TEST(KeyQueue, KeepsFifteenKeysInOrderAndDropsTheRest) {
  KeyQueue queue;
  for (char c = 'a'; c <= 'z'; ++c) queue.push(std::string(1, c));
  EXPECT_EQ(queue.size(), 15u);
  std::string taken;
  for (std::string key = queue.take(); !key.empty(); key = queue.take()) taken += key;
  EXPECT_EQ(taken, "abcdefghijklmno");
  EXPECT_EQ(queue.take(), "");
  queue.push("p");  // room again once read
  EXPECT_EQ(queue.take(), "p");
}

TEST(KeyCodes, CharactersAreTheirByteAndOtherKeysZeroAndScanCode) {
  EXPECT_EQ(normal_key(27), "\x1b");
  EXPECT_EQ(normal_key(13), "\r");
  EXPECT_EQ(normal_key(234), "\xEA");
  EXPECT_EQ(scan_code_key(72), std::string({'\0', 'H'}));
  EXPECT_EQ(scan_code_key(134), std::string({'\0', '\x86'}));
}

TEST(Aspect, MatchesWithinOnePixelOfRounding) {
  struct Case {
    WindowSize client, surface;
    bool matches;
  };
  const Case cases[] = {
      // clang-format off
      {{960, 768}, {960, 768}, true},  {{1920, 1536}, {960, 768}, true},
      {{961, 769}, {960, 768}, true},  {{1001, 800}, {960, 768}, true},
      {{1000, 768}, {960, 768}, false}, {{456, 300}, {456, 192}, false},
      {{0, 0}, {960, 768}, true},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aspect_matches(c.client, c.surface), c.matches)
        << c.client.width << "x" << c.client.height;
  }
}

TEST(Aspect, KeepsTheDimensionTheUserChangedMore) {
  struct Case {
    WindowSize client, last_set, surface;
    std::optional<WindowSize> corrected;
  };
  const Case cases[] = {
      // Wider by half, a little taller: the width stays.
      {{1440, 800}, {960, 768}, {960, 768}, WindowSize{1440, 1152}},
      // Lower by half, a little narrower: the height stays.
      {{900, 384}, {960, 768}, {960, 768}, WindowSize{480, 384}},
      // Only the height changed.
      {{960, 1000}, {960, 768}, {960, 768}, WindowSize{1250, 1000}},
      // A tie keeps the width.
      {{1200, 960}, {1000, 800}, {800, 800}, WindowSize{1200, 1200}},
      // Same shape: nothing to do.
      {{480, 384}, {960, 768}, {960, 768}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aspect_corrected_size(c.client, c.last_set, c.surface), c.corrected)
        << c.client.width << "x" << c.client.height;
  }
}

}  // namespace
}  // namespace dialwise
