// The screen facility's rules: which screen is shown and when it is refreshed, the
// surfaces and fonts by handle, and the polling loop behind sleeps, keys and resizes.
#include "screen/facility/screen_facility.h"

#include <algorithm>
#include <cmath>

#include "core/identity/error_report.h"
#include "platform/services.h"

namespace dialwise {
namespace {

constexpr int kLargestScreenSide = 32767;  // sizes, rows and positions are 16-bit
// Upper limit for one pause in sleep() and wait_key(), so the window keeps being served while the
// program waits.
constexpr int64_t kPollStepMs = 10;
constexpr int kDefaultFontSize = 16;

std::string environment_or_empty(const char* name) {
  return platform::process().environment(name).value_or("");
}

}  // namespace

// The backend is held by reference and must outlive the facility.
ScreenFacility::ScreenFacility(Backend& backend) : backend_(backend) {}

ScreenFacility::~ScreenFacility() = default;

// ---- Text screen ----

void ScreenFacility::text_grid(int columns, int rows) {
  // Checked before anything changes, so a refused size leaves the current screen as it was.
  if (columns < 1 || rows < 1 || columns > kLargestScreenSide || rows > kLargestScreenSide) {
    raise_error(kIllegalFunctionCall, "making a text screen");
    return;
  }
  grid_ = TextGrid(columns, rows);
  // Zero means that the text screen is shown. Existing surfaces are not freed by this and keep
  // their handles.
  screen_surface_ = 0;
  grid_made_ = true;
  // The new grid's version could equal the one last shown, so refresh() is told outright that this
  // grid has not been displayed.
  grid_shown_ = false;
  window_takes_size(8 * columns, grid_.cell_height() * rows);
}

void ScreenFacility::color(int foreground) {
  if (screen_surface_ == 0) {
    grid_.color(foreground);
    return;
  }
  if (foreground < 0 || foreground > 255) {
    raise_error(kIllegalFunctionCall, "setting the colour");
    return;
  }
  // No null check is needed: a nonzero screen_surface_ names a living surface, because
  // free_surface() refuses to free the one on screen.
  screen_surface()->foreground = static_cast<uint8_t>(foreground);
}

void ScreenFacility::color(int foreground, int background) {
  if (screen_surface_ == 0) {
    grid_.color(foreground, background);
    return;
  }
  if (foreground < 0 || foreground > 255 || background < 0 || background > 255) {
    raise_error(kIllegalFunctionCall, "setting the colours");
    return;
  }
  Surface* surface = screen_surface();
  surface->foreground = static_cast<uint8_t>(foreground);
  surface->background = static_cast<uint8_t>(background);
}

void ScreenFacility::clear() {
  if (screen_surface_ == 0) {
    grid_.clear();
    return;
  }
  screen_surface()->clear();
}

// Guards the calls that work on the text screen only. After the error it returns false, and the
// caller leaves the grid alone.
bool ScreenFacility::text_screen_for(const char* step) {
  if (screen_surface_ == 0) return true;
  raise_error(kIllegalFunctionCall, step);
  return false;
}

void ScreenFacility::locate(std::optional<int> row, std::optional<int> column, bool cursor_shown) {
  if (text_screen_for("placing the cursor")) grid_.locate(row, column, cursor_shown);
}

void ScreenFacility::print(const std::string& text, bool line_end) {
  if (text_screen_for("printing")) grid_.print(text, line_end);
}

void ScreenFacility::print_unwrapped(const std::string& text) {
  if (text_screen_for("printing")) grid_.print(text, false, /*wrap_rule=*/false);
}

void ScreenFacility::scroll_region(int first_row, int last_row) {
  if (text_screen_for("setting the scroll region")) grid_.scroll_region(first_row, last_row);
}

void ScreenFacility::scroll_region_reset() {
  if (text_screen_for("resetting the scroll region")) grid_.scroll_region_reset();
}

int ScreenFacility::current_row() {
  // Rows count from 1, so 0 cannot be mistaken for a real row.
  if (!text_screen_for("reading the cursor row")) return 0;
  return grid_.current_row();
}

// ---- Graphic screen ----

Surface* ScreenFacility::screen_surface() {
  auto it = surfaces_.find(screen_surface_);
  return it == surfaces_.end() ? nullptr : it->second.get();
}

const Surface* ScreenFacility::surface(int32_t handle) const {
  auto it = surfaces_.find(handle);
  return it == surfaces_.end() ? nullptr : it->second.get();
}

// Counterpart of text_screen_for() for calls that need a graphic screen; callers must still handle
// null after the error.
Surface* ScreenFacility::surface_for(const char* step) {
  Surface* surface = screen_surface();
  if (surface == nullptr) raise_error(kIllegalFunctionCall, step);
  return surface;
}

int32_t ScreenFacility::default_font() {
  // Looked up on first use only. A 0 for "no font" is remembered too, so a system without one is
  // not asked again for each surface.
  if (!default_font_) {
    const std::string file = backend_.monospace_font_file();
    default_font_ = file.empty() ? 0 : fonts_.load(file, kDefaultFontSize);
  }
  return *default_font_;
}

int32_t ScreenFacility::new_surface(int width, int height) {
  if (width < 1 || height < 1 || width > kLargestScreenSide || height > kLargestScreenSide) {
    raise_error(kIllegalFunctionCall,
                "making a " + std::to_string(width) + " x " + std::to_string(height) + " surface");
    return 0;
  }
  auto surface = std::make_unique<Surface>(width, height);
  surface->font = default_font();
  // Handles count upwards and are not given out again after a surface is freed, so an old handle
  // does not come to mean a newer surface.
  const int32_t handle = next_surface_++;
  surfaces_[handle] = std::move(surface);
  screen_surface_ = handle;  // the blank surface is shown until the program draws
  window_takes_size(width, height);
  return handle;
}

void ScreenFacility::free_surface(int32_t handle) {
  // The surface on screen cannot be freed; another screen must be made first.
  if (handle == screen_surface_ || surfaces_.count(handle) == 0) {
    raise_error(kInvalidHandle, "freeing surface " + std::to_string(handle));
    return;
  }
  surfaces_.erase(handle);
}

int ScreenFacility::width() {
  const Surface* surface = screen_surface();
  return surface != nullptr ? surface->width : 8 * grid_.columns();
}

int ScreenFacility::height() {
  const Surface* surface = screen_surface();
  return surface != nullptr ? surface->height : grid_.cell_height() * grid_.rows();
}

int32_t ScreenFacility::load_font(const std::string& path, int size) {
  if (size < 1) {
    raise_error(kIllegalFunctionCall, "loading the font " + path + " at size " + std::to_string(size));
    return 0;
  }
  // A name that does not open as given is looked for in the user's and the
  // system's font folders.
  const std::string candidates[] = {
      path,
      environment_or_empty("LOCALAPPDATA") + "/Microsoft/Windows/Fonts/" + path,
      environment_or_empty("SystemRoot") + "/Fonts/" + path,
  };
  // The first candidate that loads wins, so the path as given takes precedence over the font
  // folders. If none loads, the result is 0 and no error is raised, which leaves the caller to
  // check it.
  for (const std::string& candidate : candidates) {
    if (const int32_t handle = fonts_.load(candidate, size); handle != 0) return handle;
  }
  return 0;
}

void ScreenFacility::free_font(int32_t handle) {
  // New surfaces go on selecting the default font, so it stays.
  if (default_font_ && handle == *default_font_) return;
  // Surfaces that still select this font are not changed; text_width() and draw_text() test the
  // handle before each use.
  fonts_.release(handle);
}

int ScreenFacility::font_height(int32_t handle) {
  if (!fonts_.valid(handle)) {
    raise_error(kInvalidHandle, "measuring the height of font " + std::to_string(handle));
    return 0;
  }
  return fonts_.height(handle);
}

void ScreenFacility::select_font(int32_t handle) {
  // The handle is checked before the screen, so a bad handle on the text screen raises one error
  // and not two.
  if (!fonts_.valid(handle)) {
    raise_error(kInvalidHandle, "selecting font " + std::to_string(handle));
    return;  // the surface keeps its font
  }
  if (Surface* surface = surface_for("selecting a font")) surface->font = handle;
}

int ScreenFacility::text_width(const std::string& text) {
  Surface* surface = surface_for("measuring text");
  if (surface == nullptr) return 0;
  // The selected font may have been freed since, or be 0 because the system had no default font.
  if (!fonts_.valid(surface->font)) {
    raise_error(kInvalidHandle, "measuring text in font " + std::to_string(surface->font));
    return 0;
  }
  return fonts_.text_width(surface->font, text);
}

void ScreenFacility::draw_text(int x, int y, const std::string& text) {
  Surface* surface = surface_for("drawing text");
  if (surface == nullptr) return;
  if (!fonts_.valid(surface->font)) {
    raise_error(kInvalidHandle, "drawing text in font " + std::to_string(surface->font));
    return;
  }
  fonts_.draw(surface->font, *surface, x, y, text);
  // Marks the surface as changed; without it show_surface_if_changed() would take the frame for
  // the one already shown.
  ++surface->version;
}

void ScreenFacility::present() {
  if (screen_surface() == nullptr) return;  // the text screen refreshes by itself
  // Stays set for later surfaces too, and is set even if this frame turns out to be unchanged.
  presented_ = true;
  show_surface_if_changed();
}

void ScreenFacility::show_surface_if_changed() {
  const Surface* surface = screen_surface();
  if (surface == nullptr) return;
  // Both parts are compared because two surfaces can have the same version number. Whatever
  // changes a surface's pixels must therefore raise its version.
  if (shown_surface_ == screen_surface_ && shown_surface_version_ == surface->version) return;
  shown_surface_ = screen_surface_;
  shown_surface_version_ = surface->version;
  backend_.display_surface(*surface);
}

// ---- Window ----

void ScreenFacility::title(const std::string& text) { backend_.set_title(text); }
void ScreenFacility::icon() { backend_.set_icon(); }
void ScreenFacility::centre() { backend_.centre(); }
int ScreenFacility::desktop_width() { return backend_.desktop_width(); }
int ScreenFacility::desktop_height() { return backend_.desktop_height(); }
void ScreenFacility::beep() { backend_.beep(); }
std::string ScreenFacility::monospace_font_file() { return backend_.monospace_font_file(); }

void ScreenFacility::refresh() {
  if (screen_surface_ == 0) {
    // Nothing is shown before the program made its first screen.
    if (!grid_made_ || (grid_shown_ && grid_.version() == shown_grid_version_)) return;
    backend_.display_text(grid_);
    grid_shown_ = true;
    shown_grid_version_ = grid_.version();
    return;
  }
  // From the first present() on only presented frames are shown.
  if (!presented_) show_surface_if_changed();
}

// Every wait and poll goes through here, and so can leave by the ProgramEnd exception. The end is
// tested before the resizes and the refresh, so nothing more is drawn once it was asked for.
void ScreenFacility::process_events() {
  backend_.process_events();
  // The close button, Ctrl+C and the system's requests to end (SIGTERM, SIGHUP) end
  // the program from wherever it waits, through its normal end.
  if (backend_.close_requested() || platform::end_requested()) throw ProgramEnd{};
  int width = 0;
  int height = 0;
  // Takes all waiting size changes; the last valid one counts, and together they raise the flag
  // once.
  while (backend_.take_resize(width, height)) {
    if (width < 1 || height < 1) continue;
    reported_client_ = {width, height};
    window_size_ = {width, height};
    resize_flag_ = true;
  }
  refresh();
}

void ScreenFacility::window_takes_size(int width, int height) {
  // A new screen of another size changes the window's size like a user would, so it
  // is reported too; a screen made at the window's own size is no change.
  if (window_size_ != std::pair{width, height}) {
    window_size_ = {width, height};
    reported_client_ = window_size_;
    resize_flag_ = true;
  }
  // Called even when the size is the same, since the screen itself is new.
  backend_.screen_changed(width, height);
}

bool ScreenFacility::ready() {
  process_events();
  return backend_.window_exists();
}

void ScreenFacility::sleep(double seconds) {
  // Not-a-number and negative pauses are no pause; the window is still served once.
  const double clamped = seconds > 0 ? std::min(seconds, 1e9) : 0.0;
  platform::Clock& clock = platform::clock();
  const int64_t deadline = clock.monotonic_ms() + std::llround(clamped * 1000.0);
  // Events are handled before the time is tested, so even sleep(0) serves the window once. If the
  // passes take no time, sleep(0.025) pauses for 10, 10 and 5 ms.
  for (;;) {
    process_events();
    const int64_t now = clock.monotonic_ms();
    if (now >= deadline) return;
    clock.sleep_ms(std::min(kPollStepMs, deadline - now));
  }
}

// Does not wait: the result is empty when no key is queued.
std::string ScreenFacility::key() {
  process_events();
  return backend_.take_key();
}

void ScreenFacility::wait_key() {
  for (;;) {
    process_events();
    // The key is taken from the queue and discarded, so a later key() does not return it. One that
    // was queued before the call ends the wait at once.
    if (!backend_.take_key().empty()) return;
    platform::clock().sleep_ms(kPollStepMs);
  }
}

bool ScreenFacility::resized() {
  process_events();
  const bool flag = resize_flag_;
  // Reading clears the flag, so several changes between two calls are reported as one.
  resize_flag_ = false;
  return flag;
}

// Until a size has been reported, the screen's own size stands in for the window's.
int ScreenFacility::client_width() { return reported_client_ ? reported_client_->first : width(); }

int ScreenFacility::client_height() { return reported_client_ ? reported_client_->second : height(); }

}  // namespace dialwise
