// freeglut's keys without a character, as the program reads them.
#pragma once

#include <string>

namespace dialwise {

// A freeglut special key (GLUT_KEY_*) as the two bytes the program reads: 0 and the
// keyboard scan code ("\0H" for up, "\0;" for F1). Empty for keys the program never
// sees: Shift, Ctrl, Alt, Super, Num Lock and anything unknown.
std::string glut_special_key(int glut_key);

}  // namespace dialwise
