// The scan codes of freeglut's special keys.
#include "screen/glut/glut_keys.h"

#include <GL/freeglut.h>

#include "screen/facility/window_rules.h"

namespace dialwise {
namespace {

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

}  // namespace

std::string glut_special_key(int glut_key) {
  for (const auto& entry : kSpecialKeys) {
    if (entry.glut_key == glut_key) return scan_code_key(entry.scan_code);
  }
  return {};
}

}  // namespace dialwise
