// The keysyms of the keys without a character, and their scan codes.
#include "screen/x11/keys.h"

#include <X11/keysym.h>

#include "screen/toolkit/window_rules.h"

namespace dialwise {
namespace {

struct SpecialKey {
  unsigned long keysym;
  unsigned char scan_code;
};

// The scan codes a PC keyboard reports; the keypad's keys with Num Lock off are
// the same keys as the grey ones.
constexpr SpecialKey kSpecialKeys[] = {
    // clang-format off
    {XK_F1, kF1ScanCode}, {XK_F2, 60},         {XK_F3, 61},        {XK_F4, 62},
    {XK_F5, 63},        {XK_F6, 64},         {XK_F7, 65},        {XK_F8, 66},
    {XK_F9, 67},        {XK_F10, 68},        {XK_F11, 133},      {XK_F12, 134},
    {XK_Home, 71},      {XK_Up, 72},         {XK_Prior, 73},     {XK_Left, 75},
    {XK_Begin, 76},     {XK_Right, 77},      {XK_End, 79},       {XK_Down, 80},
    {XK_Next, 81},      {XK_Insert, 82},     {XK_Delete, 83},    {XK_KP_Home, 71},
    {XK_KP_Up, 72},     {XK_KP_Prior, 73},   {XK_KP_Left, 75},   {XK_KP_Begin, 76},
    {XK_KP_Right, 77},  {XK_KP_End, 79},     {XK_KP_Down, 80},   {XK_KP_Next, 81},
    {XK_KP_Insert, 82}, {XK_KP_Delete, 83},
    // clang-format on
};

}  // namespace

std::string key_for(unsigned long keysym, const std::string& bytes) {
  // A character wins: Delete is the byte 127, as the keyboard's own text says.
  if (bytes.size() == 1) return normal_key(static_cast<unsigned char>(bytes[0]));
  for (const SpecialKey& key : kSpecialKeys) {
    if (key.keysym == keysym) return scan_code_key(key.scan_code);
  }
  return {};
}

bool is_ctrl_break(unsigned long keysym, bool control_held) {
  return keysym == XK_Break || (keysym == XK_Pause && control_held);
}

}  // namespace dialwise
