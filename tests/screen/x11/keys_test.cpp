// Keys typed into the window as the program reads them, and Ctrl+Break.
#include "screen/x11/keys.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "screen/toolkit/window_rules.h"

namespace dialwise {
namespace {

// A typed text that isn't empty is the key whatever the keysym: XK_c with "\x03" gives "\x03", not
// "c". The keysym decides where the text is empty, as for XK_Up, which gives the two bytes 0 and
// 'H'.
TEST(KeyCodes, CharactersAreTheirByteAndOtherKeysZeroAndScanCode) {
  const struct {
    unsigned long keysym;
    std::string bytes;
    // Built from a list of characters for the two-byte keys, since a plain literal "\0H" would
    // stop at its zero byte and make an empty string.
    std::string key;
  } table[] = {
      // clang-format off
      {XK_a, "a", "a"},
      {XK_Escape, "\x1b", "\x1b"},
      {XK_Return, "\r", "\r"},
      {XK_Delete, "\x7f", "\x7f"},          // the keyboard's own text wins
      {XK_c, "\x03", "\x03"},               // Ctrl+C typed into the window
      {XK_Up, "", {'\0', 'H'}},
      {XK_Down, "", {'\0', 'P'}},
      {XK_Left, "", {'\0', 'K'}},
      {XK_Right, "", {'\0', 'M'}},
      {XK_Home, "", {'\0', 'G'}},
      {XK_End, "", {'\0', 'O'}},
      {XK_Prior, "", {'\0', 'I'}},
      {XK_Next, "", {'\0', 'Q'}},
      {XK_Insert, "", {'\0', 'R'}},
      {XK_KP_Delete, "", {'\0', 'S'}},
      {XK_KP_Up, "", {'\0', 'H'}},
      {XK_F1, "", {'\0', ';'}},
      {XK_F10, "", {'\0', 'D'}},
      {XK_F11, "", {'\0', '\x85'}},
      {XK_F12, "", {'\0', '\x86'}},
      // clang-format on
  };
  for (const auto& row : table) EXPECT_EQ(key_for(row.keysym, row.bytes), row.key) << row.keysym;
}

TEST(KeyCodes, ModifierKeysAndUnknownKeysGiveNothing) {
  const unsigned long nothing[] = {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R,
                                   XK_Alt_L,   XK_Alt_R,   XK_Super_L,   XK_Num_Lock,
                                   XK_Pause,   0,          0x1234567};
  for (unsigned long keysym : nothing) {
    EXPECT_EQ(key_for(keysym, ""), "") << keysym;
  }
  KeyQueue queue;
  // An empty key must not take a place in the queue: readers of the backend stop at the first
  // empty key, so a queued one would hide the keys behind it.
  queue.push(key_for(XK_Shift_L, ""));
  EXPECT_EQ(queue.size(), 0u);
}

TEST(KeyCodes, CtrlBreakIsBreakOrPauseWithCtrl) {
  EXPECT_TRUE(is_ctrl_break(XK_Break, true));
  // X keyboards commonly send XK_Break for Pause with Ctrl held, so this keysym is enough without
  // the flag, while XK_Pause needs it.
  EXPECT_TRUE(is_ctrl_break(XK_Break, false));
  EXPECT_TRUE(is_ctrl_break(XK_Pause, true));
  EXPECT_FALSE(is_ctrl_break(XK_Pause, false));
  EXPECT_FALSE(is_ctrl_break(XK_c, true)) << "Ctrl+C in the window is a key";
  EXPECT_FALSE(is_ctrl_break(XK_Escape, false));
}

}  // namespace
}  // namespace dialwise
