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

// The polling loop, until Esc.
void MAIN();

// When the pass after one due at `due` and started at `now` is due: 50 ms after this
// one was due, or 50 ms from now when it started more than 32 ms late.
int64_t next_pass_due(int64_t due, int64_t now);

// Closes what is still open: the web listener, the meter port, the logs.
void close_everything();

}  // namespace dialwise
