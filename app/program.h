// The program's spine: the main program, INIT and the main loop.
#pragma once

#include <cstdint>

namespace dialwise {

class Backend;

// The whole program on the installed services and this window backend: the screen
// facility and the error box set up, run_program, and everything closed at the end.
// Always returns exit code 0.
int main_program(Backend& backend);

// The main program's steps on the installed screen and error box: the version
// facility, the icon, CRLF, the working directory, INIT, MAIN, and the end.
void run_program();

// Start screen, command line, meter connection, logs and the screen of the mode.
// -1 when the main loop is to run, 0 when the program must end.
int16_t INIT();

// The loop, until Esc: each pass takes every reading that has come, serves the web,
// takes the keys and follows a resize, then sleeps until there is work.
void MAIN();

// Closes what is still open: the web listener, the meter port, the logs.
void close_everything();

}  // namespace dialwise
