// The screen facility the program draws on: one window showing a text grid or a
// 256-colour surface, its title, keys, resizes, beeps and pauses. An interface so
// the routines above it can be tested with a recording fake; the real facility is
// the display-free model with a window backend (screen/toolkit/screen_facility.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/waiting.h"

namespace dialwise {

class Screen {
 public:
  virtual ~Screen() = default;

  // Text screen. Rows and columns count from 1.
  virtual void text_grid(int columns, int rows) = 0;  // new blank grid, made the screen
  virtual void color(int foreground) = 0;
  virtual void color(int foreground, int background) = 0;
  virtual void clear() = 0;  // text grid or surface
  virtual void locate(std::optional<int> row, std::optional<int> column, bool cursor_shown) = 0;
  virtual void print(const std::string& text, bool line_end) = 0;
  // Prints without the rule that moves a string that does not fit to a new line.
  virtual void print_unwrapped(const std::string& text) = 0;
  virtual void scroll_region(int first_row, int last_row) = 0;
  virtual void scroll_region_reset() = 0;
  virtual int current_row() = 0;

  // Graphic screen.
  virtual int32_t new_surface(int width, int height) = 0;  // made the screen; returns its handle
  virtual void free_surface(int32_t handle) = 0;
  virtual int32_t surface_handle() = 0;  // the screen's surface, 0 in text mode
  virtual int width() = 0;               // of the screen surface
  virtual int height() = 0;
  // 0 when the file cannot be read or opened (no error); size below 1: 0 and error 5.
  virtual int32_t load_font(const std::string& path, int size) = 0;
  virtual void free_font(int32_t handle) = 0;
  virtual int font_height(int32_t handle) = 0;          // handle 0: error 258, then 0
  virtual void select_font(int32_t handle) = 0;         // handle 0: error 258, keeps the old one
  virtual int text_width(const std::string& text) = 0;  // in the selected font
  virtual void draw_text(int x, int y, const std::string& text) = 0;
  // A w x h rectangle in the foreground colour, clipped to the surface.
  virtual void fill_rect(int x, int y, int w, int h) = 0;
  // A w x h rectangle in the background colour, clipped to the surface: clear() for a
  // part of it, leaving the rest as drawn.
  virtual void clear_area(int x, int y, int w, int h) = 0;
  // Sets one of the surface's 256 palette entries; what is drawn in it changes colour.
  virtual void palette_entry(int index, int red, int green, int blue) = 0;
  virtual void present() = 0;  // first call ends automatic refresh

  // Window.
  virtual void title(const std::string& text) = 0;  // bytes passed on unchanged
  virtual void icon() = 0;
  virtual void centre() = 0;
  virtual int desktop_width() = 0;
  virtual int desktop_height() = 0;
  virtual bool ready() = 0;  // the window exists
  // Full screen (covering its monitor, no frame) or back to the window it was; and
  // kept above other windows or not. A window system without them ignores them.
  virtual void fullscreen(bool /*on*/) {}
  virtual void on_top(bool /*on*/) {}
  virtual void beep() = 0;
  virtual std::string monospace_font_file() = 0;  // the system's; empty when none
  virtual void sleep(double seconds) = 0;         // the window stays alive meanwhile
  virtual std::string key() = 0;                  // next buffered key or empty; Esc is "\x1b"
  virtual void wait_key() = 0;                    // no time limit
  // Sleeps until the window has news (a key, a size, the close button), one of the
  // set's waitables is ready, its due moment comes or the end is requested; returns
  // at once when it is due already. The main loop's one wait.
  virtual void wait(const platform::WaitSet& set) = 0;
  virtual bool resized() = 0;      // each change reported once
  virtual int client_width() = 0;  // last reported client size
  virtual int client_height() = 0;
};

// The program's screen. Installed by the main program (or a test) before use.
Screen& screen();
void use_screen(Screen* facility);

// Polls until the window exists (the program waits for it after each new screen).
void wait_until_ready();

}  // namespace dialwise
