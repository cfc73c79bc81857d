// The real window: plain Xlib on one connection to the X server, made on the first
// screen change. Events only record what happened (keys into the 15-key queue, size
// changes, the close button, Ctrl+Break) and are taken when the program polls; the
// program sleeps in poll() on the connection between passes. The picture is held in
// the server's pixel format (window_picture) and changed rectangles are put with MIT-SHM;
// window_painter stretches it when the window has another size; the message box is a
// window of its own on the same connection (message_box_window).
//
// Implements: the window's client size per screen; smooth stretching and the return
// to the surface's aspect ratio; the title as bytes in WM_NAME and as UTF-8 in
// _NET_WM_NAME; the icon; centring; the desktop size (the root window's); the bell;
// a 15-key queue (Esc is "\x1b", keys without a character are "\0" and the scan code);
// the yes/no box as a window whose events the program's own wait takes;
// one report per size change made by the user; the close button (WM_DELETE_WINDOW)
// and Ctrl+Break (Break, or Ctrl+Pause) typed into any of its windows; Expose answered
// from the held picture, with no redraw.
// Known limits: Shift/Ctrl/Alt with a key without a character give its plain code,
// and Alt with a letter gives the letter; keys typed into the main window while a
// message box is up are dropped; after the close button the window is gone for good;
// the server going away ends the process (Xlib's rule); needs a TrueColor visual.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "screen/toolkit/backend.h"
#include "screen/toolkit/cell_font.h"
#include "screen/toolkit/message_box.h"
#include "screen/toolkit/window_rules.h"
#include "screen/x11/x_features.h"

// Xlib's event; Xlib's own header stays out of the program's headers.
union _XEvent;  // NOLINT(bugprone-reserved-identifier): Xlib's own name

namespace dialwise {

class X11WindowPicture;
class MessageBoxWindow;
class WindowPainter;
class XConnection;

class X11Backend final : public Backend {
 public:
  // Touches no window system yet: the connection opens on the first call that needs
  // it. When no X display can be reached then, the reason goes to standard error and
  // ProgramEnd is thrown with exit code 1.
  explicit X11Backend(XFeatures features = {});
  ~X11Backend() override;
  X11Backend(const X11Backend&) = delete;
  X11Backend& operator=(const X11Backend&) = delete;

  void screen_changed(int width, int height) override;
  void show_picture(const Surface& picture, const PictureChanges& changes,
                    PictureKind kind) override;
  void set_title(const std::string& cp437) override;
  void set_icon() override;
  void centre() override;
  int desktop_width() override;
  int desktop_height() override;
  bool window_exists() override;
  std::string monospace_font_file() override;
  void beep() override;
  // _NET_WM_STATE_FULLSCREEN and _NET_WM_STATE_ABOVE, which the window manager
  // carries out (without one, nothing changes).
  void set_fullscreen(bool on) override;
  void set_on_top(bool on) override;
  void process_events() override;
  void wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable> also) override;
  std::string take_key() override;
  bool key_waiting() override { return keys_.size() > 0; }
  bool take_resize(int& width, int& height) override;
  bool end_requested() override { return end_requested_; }
  void set_end_check(std::function<void()> check) override { end_check_ = std::move(check); }

  bool ask_continue(const std::string& title, const std::string& message) override;
  void show_message(const std::string& title, const std::string& message) override;
  // The yes/no box as a window of its own whose events the program's wait takes: the
  // loop goes on reading the meter and serving the web while it is up.
  void open_question(const std::string& title, const std::string& message) override;
  std::optional<bool> take_answer() override;

  // Waits until the server has done everything asked so far (for benchmarks).
  void finish();

  // For tests and tools: the X window id of the main window (0 while there is none),
  // and whether pictures go through shared memory and stretch on the server.
  unsigned long x_window_id() const { return window_; }
  bool uses_shared_memory() const;
  bool stretches_on_server() const;

 private:
  XConnection& connect();
  bool alive() const { return window_ != 0; }
  void create_window(WindowSize size);
  void destroy_window();
  void request_size(WindowSize size);
  bool program_asked_for(WindowSize size);
  BoxChoice run_box(const std::string& title, const std::string& message, BoxKind kind);
  CellFont& box_font();

  // Records what an event of the main window says.
  void handle_event(_XEvent& event);
  void on_configure(int width, int height);
  void on_key(_XEvent& event);
  void on_expose(const PixelRect& rect);

  XFeatures features_;
  std::unique_ptr<XConnection> x_;
  unsigned long window_ = 0;  // the X window, 0 while there is none
  bool closed_ = false;       // the user closed the window: no other is made
  std::string title_;
  bool icon_wanted_ = false;
  bool fullscreen_ = false;
  bool on_top_ = false;
  // Full screen, the pointer hides after a while without movement.
  void select_events();
  void pointer_moved();
  void follow_pointer();
  int64_t pointer_hides_in_ms() const;
  bool pointer_hidden_ = false;
  int64_t pointer_moved_ms_ = 0;    // steady clock
  unsigned long blank_cursor_ = 0;  // made on first need

  std::unique_ptr<X11WindowPicture> held_;
  std::unique_ptr<WindowPainter> painter_;
  std::array<uint32_t, 256> pixels_{};  // the picture's palette as the server's pixels
  std::array<Rgb, 256> pixels_for_{};   // the palette those are for
  bool pixels_made_ = false;

  WindowSize client_;    // the size last reported by the server
  WindowSize last_set_;  // the size the program last gave the window
  bool size_pending_ = false;
  // Sizes the program asked for whose change has not been seen yet, oldest first.
  // Two can be on their way at once (a reshape to the surface's shape, then a new
  // surface at the user's size): neither is the user's doing when it arrives.
  std::deque<WindowSize> requested_;
  bool resized_ = false;
  bool end_requested_ = false;
  bool modal_ = false;  // a message box is up
  KeyQueue keys_;
  std::function<void()> end_check_;

  std::unique_ptr<CellFont> box_font_;
  std::unique_ptr<MessageBoxWindow> question_;  // the yes/no box that is up, if any
  std::optional<std::string> monospace_file_;   // asked of fontconfig once
};

}  // namespace dialwise
