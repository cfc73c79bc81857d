// The real screen facility: the text grid, the surfaces, the fonts, the automatic
// refresh and the polling of keys, resizes and the close button, all as plain data
// and rules. It alone decides when something is shown and what changed (the cells,
// scrolled rows and drawn rectangles); a window backend only shows what it is given,
// reports what the user did and sleeps until something happens, so everything here
// runs without a display.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "screen/toolkit/backend.h"
#include "screen/toolkit/font_library.h"
#include "screen/toolkit/screen.h"
#include "screen/toolkit/shown_copy.h"
#include "screen/toolkit/surface.h"
#include "screen/toolkit/text_grid.h"
#include "screen/toolkit/text_picture.h"

namespace dialwise {

class ScreenFacility final : public Screen {
 public:
  explicit ScreenFacility(Backend& backend);
  ~ScreenFacility() override;

  // Text screen. Printing, placing the cursor and scroll regions need the text grid
  // to be the screen: on a surface they raise error 5.
  void text_grid(int columns, int rows) override;
  void color(int foreground) override;
  void color(int foreground, int background) override;
  void clear() override;
  void locate(std::optional<int> row, std::optional<int> column, bool cursor_shown) override;
  void print(const std::string& text, bool line_end) override;
  void print_unwrapped(const std::string& text) override;
  void scroll_region(int first_row, int last_row) override;
  void scroll_region_reset() override;
  int current_row() override;

  // Graphic screen. Sizes from 1 to 32767 pixels (else error 5 and handle 0).
  // Freeing the screen itself or an unknown handle raises error 258. width() and
  // height() give the text grid's pixel size while it is the screen.
  int32_t new_surface(int width, int height) override;
  void free_surface(int32_t handle) override;
  int32_t surface_handle() override { return screen_surface_; }
  int width() override;
  int height() override;
  // Tries the path, then the name under LOCALAPPDATA's and SystemRoot's font folders.
  int32_t load_font(const std::string& path, int size) override;
  void free_font(int32_t handle) override;  // unknown handles (and 0) are ignored
  int font_height(int32_t handle) override;
  // A new surface starts with the system monospace font at 16 pixels selected.
  void select_font(int32_t handle) override;
  int text_width(const std::string& text) override;
  void draw_text(int x, int y, const std::string& text) override;
  // Index or components outside 0..255 raise error 5.
  void fill_rect(int x, int y, int w, int h) override;
  void clear_area(int x, int y, int w, int h) override;
  void palette_entry(int index, int red, int green, int blue) override;
  void present() override;

  // Window.
  void title(const std::string& text) override;
  void icon() override;
  void centre() override;
  int desktop_width() override;
  int desktop_height() override;
  bool ready() override;
  void beep() override;
  void fullscreen(bool on) override;
  void on_top(bool on) override;
  std::string monospace_font_file() override;
  void sleep(double seconds) override;
  std::string key() override;
  void wait_key() override;
  void wait(const platform::WaitSet& set) override;
  // Reports of a client area with no width or height are not sizes a screen can take:
  // they are not passed on.
  bool resized() override;
  int client_width() override;
  int client_height() override;

  // For tests and the backend: what the facility holds.
  const TextGrid& grid() const { return grid_; }
  const Surface* surface(int32_t handle) const;
  FontLibrary& fonts() { return fonts_; }

 private:
  // Lets the window deliver its events, ends the program when the user closed the
  // window or an end was requested from outside (a signal), takes a resize report
  // and refreshes the screen when it changed.
  void process_events();
  // Sleeps in the window system for at most timeout_ms (below 0: no limit), waking
  // also for `also` and for the request to end.
  void wait_in_backend(int64_t timeout_ms, std::span<const platform::Waitable> also = {});
  // Ends the program (ProgramEnd) when the user closed the window or pressed Ctrl+Break.
  void end_if_asked();
  void refresh();
  void show_grid_if_changed();
  void show_surface_if_changed();
  void window_takes_size(int width, int height);  // the backend shows the new screen
  Surface* screen_surface();
  // The screen's surface, or error 5 (and nullptr) while the text grid is the screen.
  Surface* surface_for(const char* step);
  bool text_screen_for(const char* step);
  int32_t default_font();

  Backend& backend_;
  TextGrid grid_;
  std::map<int32_t, std::unique_ptr<Surface>> surfaces_;
  int32_t screen_surface_ = 0;  // 0 while the text grid is the screen
  int32_t next_surface_ = 1;
  FontLibrary fonts_;
  std::optional<int32_t> default_font_;  // loaded with the first surface

  // Automatic refresh: what the window last showed.
  bool grid_made_ = false;
  std::unique_ptr<TextPicture> text_picture_;  // made with the first grid shown
  static constexpr int32_t kShownNothing = -1;
  static constexpr int32_t kShownGrid = 0;
  int32_t shown_ = kShownNothing;  // or the handle of the surface last shown
  std::array<Rgb, 256> shown_palette_{};
  ShownCopy shown_copy_;    // of the surface last shown
  bool presented_ = false;  // from the first present() on only presented frames are shown

  std::optional<std::pair<int, int>> reported_client_;
  std::pair<int, int> window_size_{0, 0};  // the client size, as last set or reported
  bool resize_flag_ = false;
};

}  // namespace dialwise
