// The real window on Windows: one Win32 window of a class that carries the program's
// icon, made on the first screen change. The window procedure only records (keys, size
// changes, the close button, Ctrl+Break) and repaints the picture it holds; the
// program reads the records when it polls. Drawing is in dib_picture, keys in
// win32_keys, the message boxes are Windows' own (MessageBoxA).
//
// Implements: the window's client size per screen; the picture stretched with
// HALFTONE and the window brought back to the surface's aspect ratio; the title from
// code page 437 through SetWindowTextW; the icon; centring in the desktop's work area;
// the work area as the desktop size; MessageBeep; a 15-key queue; one report per size
// change made by the user; the close button and Ctrl+Break.
// Known limits: while the user drags the window's border or title bar, Windows keeps
// the program inside its own loop, so readings wait until the drag ends; a maximised
// window is not reshaped to the surface's aspect ratio; keys typed while a message box
// is up go to the box.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "screen/facility/backend.h"
#include "screen/facility/cell_font.h"
#include "screen/facility/window_rules.h"
#include "screen/win32/dib_picture.h"

namespace dialwise {

class Win32Backend final : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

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

  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  void create_window(WindowSize client);
  void set_client_size(WindowSize client);
  WindowSize frame_size(WindowSize client) const;
  RECT work_area() const;
  void apply_title();
  void show_picture(const RECT* changed);
  CellFont& font();

  // Recorded by the window procedure.
  void on_size(WindowSize client);
  void on_key(std::string key);
  void paint();

  HWND window_ = nullptr;
  std::string title_;
  WindowSize client_;             // the client size last reported
  WindowSize last_set_;           // the size the program last gave the window
  bool setting_size_ = false;     // inside a size change of the program's own
  bool resized_ = false;
  bool end_requested_ = false;    // the close button, or Ctrl+Break
  bool modal_ = false;            // a message box is up
  KeyQueue keys_;
  DibPicture picture_;
  std::unique_ptr<CellFont> font_;
  std::optional<std::string> monospace_file_;
};

}  // namespace dialwise
