// Virtual-key codes of the keys without a character and their scan codes, and the
// characters that are one byte.
#include "screen/win32/keys.h"

#include <windows.h>

#include "screen/toolkit/window_rules.h"

namespace dialwise {
namespace {

struct SpecialKey {
  uint32_t virtual_key;
  unsigned char scan_code;
};

// The scan codes a PC keyboard reports. The keypad's keys with Num Lock off arrive
// with the grey keys' codes; its 5 is VK_CLEAR.
constexpr SpecialKey kSpecialKeys[] = {
    // clang-format off
    {VK_F1, kF1ScanCode}, {VK_F2, 60},    {VK_F3, 61},     {VK_F4, 62},     {VK_F5, 63},
    {VK_F6, 64},     {VK_F7, 65},    {VK_F8, 66},     {VK_F9, 67},     {VK_F10, 68},
    {VK_F11, 133},   {VK_F12, 134},  {VK_HOME, 71},   {VK_UP, 72},     {VK_PRIOR, 73},
    {VK_LEFT, 75},   {VK_CLEAR, 76}, {VK_RIGHT, 77},  {VK_END, 79},    {VK_DOWN, 80},
    {VK_NEXT, 81},   {VK_INSERT, 82},
    // clang-format on
};

// X11 keyboards give Delete a character of its own, 127; Windows sends none for it.
constexpr unsigned char kDeleteCharacter = 127;

}  // namespace

std::string key_for_character(uint32_t utf16) {
  if (utf16 > 0xFF) return {};
  return normal_key(static_cast<unsigned char>(utf16));
}

std::string key_for_virtual_key(uint32_t virtual_key) {
  if (virtual_key == VK_DELETE) return normal_key(kDeleteCharacter);
  for (const SpecialKey& key : kSpecialKeys) {
    if (key.virtual_key == virtual_key) return scan_code_key(key.scan_code);
  }
  return {};
}

bool is_ctrl_break(uint32_t virtual_key) { return virtual_key == VK_CANCEL; }

}  // namespace dialwise
