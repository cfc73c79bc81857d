// Keys typed into the Windows window give the same texts as on X11: one table of
// characters and one of the keys without a character.
#include "screen/win32/keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace dialwise {
namespace {

using namespace std::string_literals;

TEST(Win32Keys, CharactersAreTheirLatin1Bytes) {
  struct Case {
    uint32_t utf16;
    std::string key;
  };
  const Case cases[] = {
      // clang-format off
      {27, "\x1b"},   {13, "\r"},     {8, "\b"},     {9, "\t"},      {'a', "a"},
      {'Q', "Q"},     {' ', " "},     {3, "\x03"},   {0xE9, "\xE9"}, {0xFF, "\xFF"},
      {0, "\0"s},     {0x20AC, ""},   {0x3A9, ""},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(key_for_character(c.utf16), c.key) << c.utf16;
}

TEST(Win32Keys, KeysWithoutACharacterAreZeroAndTheirScanCode) {
  struct Case {
    uint32_t virtual_key;
    std::string key;
  };
  const Case cases[] = {
      // clang-format off
      {VK_F1, "\0;"s},   {VK_F10, "\0D"s},  {VK_F11, "\0\x85"s}, {VK_F12, "\0\x86"s},
      {VK_HOME, "\0G"s}, {VK_UP, "\0H"s},   {VK_PRIOR, "\0I"s},  {VK_LEFT, "\0K"s},
      {VK_CLEAR, "\0L"s}, {VK_RIGHT, "\0M"s}, {VK_END, "\0O"s},  {VK_DOWN, "\0P"s},
      {VK_NEXT, "\0Q"s}, {VK_INSERT, "\0R"s}, {VK_DELETE, "\x7f"},
      // Keys with a character come by WM_CHAR; the rest give nothing.
      {VK_ESCAPE, ""},   {'A', ""},         {VK_SHIFT, ""},      {VK_CONTROL, ""},
      {VK_MENU, ""},     {VK_NUMLOCK, ""},  {VK_LWIN, ""},       {VK_CANCEL, ""},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(key_for_virtual_key(c.virtual_key), c.key) << c.virtual_key;
}

TEST(Win32Keys, OnlyTheBreakKeyIsCtrlBreak) {
  EXPECT_TRUE(is_ctrl_break(VK_CANCEL));
  for (int other : {VK_PAUSE, VK_ESCAPE, VK_CONTROL, int{'C'}}) {
    EXPECT_FALSE(is_ctrl_break(static_cast<uint32_t>(other))) << other;
  }
}

}  // namespace
}  // namespace dialwise
