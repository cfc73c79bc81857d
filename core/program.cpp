// The program's spine: the main program, INIT and the main loop.
#include "core/program.h"

namespace dialwise {

int main_program(int, char**) { return 0; }

}  // namespace dialwise
