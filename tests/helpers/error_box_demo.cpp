// Shows the message box of the Xlib backend in a process of its own, so that a
// GUI test can answer it from outside while it waits. Prints the answer ("yes",
// "no" or "ok") on standard output.
//
//   error_box_demo ask|message TITLE MESSAGE [main]
//
// With "main" a text window (57 by 12, yellow on black, a full block in its first
// cell) is shown first, as when an error happens while the program runs.
#include <cstdio>
#include <cstring>
#include <string>

#include "screen/toolkit/picture.h"
#include "screen/toolkit/text_grid.h"
#include "screen/x11/window_backend.h"

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "ask") != 0 && std::strcmp(argv[1], "message") != 0)) {
    std::fputs("usage: error_box_demo ask|message TITLE MESSAGE [main]\n", stderr);
    return 2;
  }
  dialwise::X11Backend backend;
  if (argc > 4 && std::strcmp(argv[4], "main") == 0) {
    dialwise::TextGrid grid(57, 12);
    grid.color(14, 0);
    grid.clear();
    grid.print("\xDB", false);
    grid.locate(5, 15, false);
    grid.print("Main window behind the box", false);
    backend.set_title("error_box_demo main");
    backend.screen_changed(57 * 8, 12 * 16);
    dialwise::CellFont font(backend.monospace_font_file());
    dialwise::Surface picture(57 * 8, 12 * 16);
    dialwise::draw_grid_cells(picture, grid, font, picture.bounds());
    dialwise::PictureChanges everything;
    everything.everything = true;
    backend.show_picture(picture, everything, dialwise::PictureKind::kTextGrid);
  }
  if (std::strcmp(argv[1], "ask") == 0) {
    std::puts(backend.ask_continue(argv[2], argv[3]) ? "yes" : "no");
  } else {
    backend.show_message(argv[2], argv[3]);
    std::puts("ok");
  }
  return 0;
}
