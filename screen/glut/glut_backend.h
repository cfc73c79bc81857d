// The real window: freeglut and OpenGL on X11. One window, made on the first screen
// change; its callbacks only record (keys, size changes, the close button) and the
// program reads the records when it polls. Drawing is in gl_picture, the message box in
// message_box_window.
//
// Implements: the window's client size per screen; stretching with linear
// filtering and the return to the surface's aspect ratio; the title as bytes in
// WM_NAME and as UTF-8 in _NET_WM_NAME; the icon; centring; the desktop size;
// the bell; a 15-key queue (Esc is "\x1b", keys without a character are "\0" and the
// scan code); one report per size change made by the user; the close button.
// Known limits: Shift/Ctrl/Alt with a key without a character give its plain code,
// and Alt with a letter gives the letter; keys typed into the main window while a
// message box is up are dropped; no bell before the window exists; after the close
// button the window is gone for good (freeglut destroys it).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/facility/backend.h"
#include "screen/facility/cell_font.h"
#include "screen/glut/gl_picture.h"
#include "screen/facility/window_rules.h"
#include "screen/glut/x_window.h"

namespace dialwise {

class GlutBackend final : public Backend {
 public:
  // Touches no window system yet: freeglut starts on the first call that needs it.
  // When no X display can be opened then, the reason goes to standard error and
  // ProgramEnd is thrown.
  GlutBackend();
  ~GlutBackend() override;
  GlutBackend(const GlutBackend&) = delete;
  GlutBackend& operator=(const GlutBackend&) = delete;

  void screen_changed(int width, int height) override;
  void display_text(const TextGrid& grid) override;
  void display_surface(const Surface& surface) override;
  void set_title(const std::string& cp437) override;
  void set_icon() override;
  void centre() override;
  int desktop_width() override;
  int desktop_height() override;
  bool window_exists() override;
  std::string monospace_font_file() override;
  void beep() override;
  void process_events() override;
  std::string take_key() override;
  bool take_resize(int& width, int& height) override;
  bool close_requested() override;

  bool ask_continue(const std::string& title, const std::string& message) override;
  void show_message(const std::string& title, const std::string& message) override;

  // The X window id of the main window, 0 while there is none (for tests and tools).
  unsigned long x_window_id() const { return xwindow_; }

 private:
  struct Callbacks;
  enum class Shown { kNothing, kText, kSurface };

  void start_glut();
  bool alive() const { return window_ != 0; }
  void make_current();
  void create_window(WindowSize size);
  void request_size(WindowSize size);
  bool program_asked_for(WindowSize size);
  void apply_title();
  void apply_icon();
  void draw_picture();
  CellFont& font();

  // Recorded by the callbacks.
  void on_reshape(int width, int height);
  void on_key(std::string key);
  void on_close();
  void on_display();

  int window_ = 0;  // freeglut's id of the main window, 0 while there is none
  bool closed_ = false;
  x_window::XDisplay* display_ = nullptr;
  x_window::XWindow xwindow_ = 0;
  std::string title_;
  bool icon_wanted_ = false;

  WindowSize client_;      // the client size last reported
  WindowSize last_set_;    // the size the program last gave the window
  bool size_pending_ = false;
  // Sizes the program asked for whose change has not been seen yet, oldest first.
  // Two can be on their way at once (a reshape to the surface's shape, then a new
  // surface at the user's size): neither is the user's doing when it arrives.
  std::deque<WindowSize> requested_;
  bool resized_ = false;
  bool close_requested_ = false;
  bool modal_ = false;     // a message box is up
  KeyQueue keys_;

  std::unique_ptr<CellFont> font_;
  GlPicture picture_;
  Shown shown_ = Shown::kNothing;
  std::optional<std::string> monospace_file_;  // asked of fontconfig once
};

}  // namespace dialwise
