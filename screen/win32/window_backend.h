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
  void process_events() override;
  void wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable> also) override;
  std::string take_key() override;
  bool take_resize(int& width, int& height) override;
  bool end_requested() override { return end_requested_; }
  void set_end_check(std::function<void()> check) override { end_check_ = std::move(check); }

  bool ask_continue(const std::string& title, const std::string& message) override;
  void show_message(const std::string& title, const std::string& message) override;

  HWND window() const { return window_; }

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

  HWND window_ = nullptr;
  std::string title_;
  WindowSize client_;          // the client size last reported
  WindowSize last_set_;        // the size the program last gave the window
  bool setting_size_ = false;  // inside a size change of the program's own
  bool resized_ = false;
  bool end_requested_ = false;  // the close button, or Ctrl+Break
  bool modal_ = false;          // a message box is up
  std::function<void()> end_check_;
  KeyQueue keys_;
  Win32WindowPicture picture_;
  std::optional<std::string> monospace_file_;
};

}  // namespace dialwise
