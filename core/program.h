// The program's spine: the main program, INIT and the main loop.
#pragma once

#include <cstdint>

namespace dialwise {

// Runs the whole program; always returns exit code 0.
int main_program(int argc, char** argv);

// Start screen, command line, meter connection, logs and the screen of the mode.
// -1 when the main loop is to run, 0 when the program must end.
int16_t INIT();

// The polling loop, until Esc.
void MAIN();

}  // namespace dialwise
