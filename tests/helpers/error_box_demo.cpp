// Shows the message box of the freeglut backend in a process of its own, so that a
// GUI test can answer it from outside while it waits. Prints the answer ("yes",
// "no" or "ok") on standard output.
//
//   error_box_demo ask|message TITLE MESSAGE [main]
//
// With "main" a text window (57 by 12, yellow on black, a full block in its first
// cell) is shown first, as when an error happens while the program runs.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "screen/glut/glut_backend.h"
#include "screen/facility/text_grid.h"

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "ask") != 0 && std::strcmp(argv[1], "message") != 0)) {
    std::fputs("usage: error_box_demo ask|message TITLE MESSAGE [main]\n", stderr);
    return 2;
  }
  dialwise::GlutBackend backend;
  if (argc > 4 && std::strcmp(argv[4], "main") == 0) {
    dialwise::TextGrid grid(57, 12);
    grid.color(14, 0);
    grid.clear();
    grid.print("\xDB", false);
    grid.locate(5, 15, false);
    grid.print("Main window behind the box", false);
    backend.set_title("error_box_demo main");
    backend.screen_changed(57 * 8, 12 * 16);
    while (!backend.window_exists()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend.display_text(grid);
  }
  if (std::strcmp(argv[1], "ask") == 0) {
    std::puts(backend.ask_continue(argv[2], argv[3]) ? "yes" : "no");
  } else {
    backend.show_message(argv[2], argv[3]);
    std::puts("ok");
  }
  return 0;
}
