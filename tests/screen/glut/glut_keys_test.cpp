// freeglut's special keys as the program reads them.
#include "screen/glut/glut_keys.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "screen/facility/window_rules.h"

namespace dialwise {
namespace {

TEST(KeyCodes, KeysWithoutACharacterAreZeroAndScanCode) {
  // The codes are built from character lists because a literal beginning with a zero byte would
  // end there and give an empty string. The second byte is the scan code, so Up is 0 followed by
  // 'H', 72.
  const std::pair<int, std::string> table[] = {
      {GLUT_KEY_UP, {'\0', 'H'}},       {GLUT_KEY_DOWN, {'\0', 'P'}},
      {GLUT_KEY_LEFT, {'\0', 'K'}},     {GLUT_KEY_RIGHT, {'\0', 'M'}},
      {GLUT_KEY_HOME, {'\0', 'G'}},     {GLUT_KEY_END, {'\0', 'O'}},
      {GLUT_KEY_PAGE_UP, {'\0', 'I'}},  {GLUT_KEY_PAGE_DOWN, {'\0', 'Q'}},
      {GLUT_KEY_INSERT, {'\0', 'R'}},   {GLUT_KEY_DELETE, {'\0', 'S'}},
      {GLUT_KEY_F1, {'\0', ';'}},       {GLUT_KEY_F10, {'\0', 'D'}},
      {GLUT_KEY_F11, {'\0', '\x85'}},   {GLUT_KEY_F12, {'\0', '\x86'}},
  };
  for (const auto& [key, code] : table) EXPECT_EQ(glut_special_key(key), code) << key;
}

TEST(KeyCodes, ModifierKeysAndUnknownKeysGiveNothing) {
  for (int key : {GLUT_KEY_SHIFT_L, GLUT_KEY_SHIFT_R, GLUT_KEY_CTRL_L, GLUT_KEY_CTRL_R,
                  GLUT_KEY_ALT_L, GLUT_KEY_ALT_R, GLUT_KEY_SUPER_L, GLUT_KEY_SUPER_R,
                  GLUT_KEY_NUM_LOCK, 0, 9999}) {
    EXPECT_EQ(glut_special_key(key), "") << key;
  }
  // An empty code leaves the queue as it was, so the result can be pushed without a check and
  // Shift alone never counts as a key press.
  KeyQueue queue;
  queue.push(glut_special_key(GLUT_KEY_SHIFT_L));
  EXPECT_EQ(queue.size(), 0u);
}

}  // namespace
}  // namespace dialwise
