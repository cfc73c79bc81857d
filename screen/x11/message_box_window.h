// The message box as a window on the program's X connection: centred on the desktop,
// above the window it belongs to, answered by a key, a click or its close button.
// MessageBoxWindow is the box alone, fed its events by whoever owns the wait (the
// program's loop goes on while it is up). run_message_box waits for the answer itself:
// the other windows' events are handed back (so the main window is still drawn and
// still notices its close button), and the end check runs after every wake-up:
// closing the main window, Ctrl+Break or a signal end the program from the box too.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>

#include "screen/toolkit/cell_font.h"
#include "screen/toolkit/message_box.h"
#include "screen/x11/window_picture.h"
#include "screen/x11/x_connection.h"

namespace dialwise {

// The box's window, mapped when made and gone when destroyed.
class MessageBoxWindow {
 public:
  MessageBoxWindow(XConnection& x, const std::string& title, const std::string& message,
                   BoxKind kind, CellFont& font, Window owner);
  ~MessageBoxWindow();
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

  // Takes an event of the box; false when the event belongs to another window.
  bool handle(XEvent& event);
  // The answer, once the user gave it.
  const std::optional<BoxChoice>& choice() const { return choice_; }
  // Ctrl+Break was typed into the box.
  bool ctrl_break() const { return ctrl_break_; }
  Window window() const { return window_; }

 private:
  void redraw();
  void on_key(XKeyEvent& key);
  void on_button(XButtonEvent& button);

  XConnection& x_;
  BoxKind kind_;
  BoxLayout layout_;
  CellFont& font_;
  X11WindowPicture image_;
  Window window_ = 0;
  GC gc_ = nullptr;
  int pressed_ = -1;
  bool ctrl_break_ = false;
  std::optional<BoxChoice> choice_;
};

struct BoxWait {
  std::function<void(XEvent&)> other_event;  // an event of another window
  std::function<void()> on_ctrl_break;       // typed into the box
  std::function<void()> end_check;           // may throw ProgramEnd; may be empty
};

// Shows the box and returns its answer; the box window is gone when this returns or
// throws.
BoxChoice run_message_box(XConnection& x, const std::string& title, const std::string& message,
                          BoxKind kind, CellFont& font, Window owner, const BoxWait& wait);

}  // namespace dialwise
