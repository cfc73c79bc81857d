// The real window on Windows: one Win32 window of a class that carries the program's
// icon, made on the first screen change. The window procedure only records (keys, size
// changes, the close button, Ctrl+Break) and repaints from the picture it holds; the
// program reads the records when it polls and sleeps in MsgWaitForMultipleObjectsEx
// between passes. The picture is an 8-bit DIB (window_picture) of which only changed
// rectangles are taken and invalidated; keys are translated in keys; the message boxes are
// Windows' own (message_box_window).
//
// Implements: the window's client size per screen; the picture stretched with
// HALFTONE and the window brought back to the surface's aspect ratio; the title from
// code page 437 through SetWindowTextW; the icon; centring in the desktop's work area;
// the work area as the desktop size; MessageBeep; a 15-key queue with the same key
// texts as on X11; one report per size change made by the user; the close button
// (WM_CLOSE, Alt+F4) and Ctrl+Break, also typed into a message box.
// Known limits: while the user drags the window's border or title bar, Windows keeps
// the program inside its own loop, so readings wait until the drag ends; a maximised
// window is not reshaped to the surface's aspect ratio; keys other than Ctrl+Break
// typed while a message box is up go to the box.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "screen/toolkit/backend.h"
#include "screen/toolkit/window_rules.h"
#include "screen/win32/window_picture.h"

namespace dialwise {

class Win32Backend final : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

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
  // Full screen: a borderless window covering its monitor; back, the frame and the
  // place it had. On top: HWND_TOPMOST.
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
  // The yes/no box on a thread of its own, which waits in MessageBoxA while this one
  // goes on: the loop keeps reading the meter and serving the web, and the box's end
  // wakes the loop's wait (an event among its handles).
  void open_question(const std::string& title, const std::string& message) override;
  std::optional<bool> take_answer() override;

  HWND window() const { return window_; }

  struct Question;  // the yes/no box on its thread

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK box_message_filter(int code, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  void create_window(WindowSize client);
  void set_client_size(WindowSize client);
  WindowSize frame_size(WindowSize client) const;
  RECT work_area() const;
  void invalidate(const PixelRect& rect);
  void apply_title();
  template <typename Box>
  auto run_box(Box box);

  // Recorded by the window procedure.
  void on_size(WindowSize client);
  void on_key(std::string key);
  void paint();

  void apply_fullscreen();
  void pointer_moved();
  static constexpr UINT_PTR kPointerTimer = 1;
  bool pointer_hidden_ = false;

  HWND window_ = nullptr;
  bool fullscreen_ = false;
  bool on_top_ = false;
  RECT windowed_{};  // the frame's place before full screen
  std::string title_;
  WindowSize client_;          // the client size last reported
  WindowSize last_set_;        // the size the program last gave the window
  bool setting_size_ = false;  // inside a size change of the program's own
  bool resized_ = false;
  bool end_requested_ = false;  // the close button, or Ctrl+Break
  bool modal_ = false;          // a message box is up
  std::function<void()> end_check_;
  Question* question_ = nullptr;  // the yes/no box that is up, if any
  void end_question();
  KeyQueue keys_;
  Win32WindowPicture picture_;
  std::optional<std::string> monospace_file_;
};

}  // namespace dialwise
