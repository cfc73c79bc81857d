// The screen facility's rules: which screen is shown and when it is refreshed, the
// surfaces and fonts by handle, and the polling loop behind sleeps, keys and resizes.
#include "screen/toolkit/screen_facility.h"

#include <algorithm>
#include <cmath>

#include "identity/error_report.h"
#include "platform/services.h"

namespace dialwise {
namespace {

constexpr int kLargestScreenSide = 32767;  // sizes, rows and positions are 16-bit
constexpr int kDefaultFontSize = 16;
constexpr int64_t kNoTimeLimit = -1;

std::string environment_or_empty(const char* name) {
  return platform::process().environment(name).value_or("");
}

}  // namespace

ScreenFacility::ScreenFacility(Backend& backend) : backend_(backend) {
  // A message box that waits ends with the program as any other wait does.
  backend_.set_end_check([this] { end_if_asked(); });
}

ScreenFacility::~ScreenFacility() { backend_.set_end_check(nullptr); }

// ---- Text screen ----

void ScreenFacility::text_grid(int columns, int rows) {
  if (columns < 1 || rows < 1 || columns > kLargestScreenSide || rows > kLargestScreenSide) {
    raise_error(kIllegalFunctionCall, "making a text screen");
    return;
  }
  grid_ = TextGrid(columns, rows);
  screen_surface_ = 0;
  grid_made_ = true;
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

Surface* ScreenFacility::surface_for(const char* step) {
  Surface* surface = screen_surface();
  if (surface == nullptr) raise_error(kIllegalFunctionCall, step);
  return surface;
}

int32_t ScreenFacility::default_font() {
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
  const int32_t handle = next_surface_++;
  surfaces_[handle] = std::move(surface);
  screen_surface_ = handle;  // the blank surface is shown until the program draws
  window_takes_size(width, height);
  return handle;
}

void ScreenFacility::free_surface(int32_t handle) {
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
    raise_error(kIllegalFunctionCall,
                "loading the font " + path + " at size " + std::to_string(size));
    return 0;
  }
  // A name that does not open as given is looked for in the user's and the
  // system's font folders.
  const std::string candidates[] = {
      path,
      environment_or_empty("LOCALAPPDATA") + "/Microsoft/Windows/Fonts/" + path,
      environment_or_empty("SystemRoot") + "/Fonts/" + path,
  };
  for (const std::string& candidate : candidates) {
    if (const int32_t handle = fonts_.load(candidate, size); handle != 0) return handle;
  }
  return 0;
}

void ScreenFacility::free_font(int32_t handle) {
  // New surfaces go on selecting the default font, so it stays.
  if (default_font_ && handle == *default_font_) return;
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
  if (!fonts_.valid(handle)) {
    raise_error(kInvalidHandle, "selecting font " + std::to_string(handle));
    return;  // the surface keeps its font
  }
  if (Surface* surface = surface_for("selecting a font")) surface->font = handle;
}

int ScreenFacility::text_width(const std::string& text) {
  Surface* surface = surface_for("measuring text");
  if (surface == nullptr) return 0;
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
  // The same text drawn the same way as the frame before left it: its pixels stay.
  TextMark mark{surface->font, x, y, text, surface->foreground, surface->background, {}};
  if (surface->keep_text(mark)) return;
  mark.box = fonts_.draw(surface->font, *surface, x, y, text);
  surface->text_painted(mark);
}

void ScreenFacility::fill_rect(int x, int y, int w, int h) {
  Surface* surface = surface_for("filling a rectangle");
  if (surface == nullptr) return;
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min<int64_t>(static_cast<int64_t>(x) + std::max(w, 0), surface->width);
  const int bottom = std::min<int64_t>(static_cast<int64_t>(y) + std::max(h, 0), surface->height);
  if (left >= right || top >= bottom) return;
  const PixelRect rect{left, top, right - left, bottom - top};
  surface->before_paint(rect);
  for (int row = top; row < bottom; ++row) {
    std::fill_n(&surface->at(left, row), right - left, surface->foreground);
  }
  surface->drawn(rect);
}

void ScreenFacility::clear_area(int x, int y, int w, int h) {
  Surface* surface = surface_for("clearing an area");
  if (surface == nullptr || w <= 0 || h <= 0) return;
  surface->clear_area({x, y, w, h});
}

void ScreenFacility::palette_entry(int index, int red, int green, int blue) {
  Surface* surface = surface_for("setting a palette entry");
  if (surface == nullptr) return;
  for (int value : {index, red, green, blue}) {
    if (value < 0 || value > 255) {
      raise_error(kIllegalFunctionCall, "setting palette entry " + std::to_string(index));
      return;
    }
  }
  const Rgb colour{static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                   static_cast<uint8_t>(blue)};
  if (surface->palette[index] == colour) return;
  surface->palette[index] = colour;
  surface->changed_everywhere();  // every pixel drawn in that entry looks different now
}

void ScreenFacility::present() {
  if (screen_surface() == nullptr) return;  // the text screen refreshes by itself
  presented_ = true;
  show_surface_if_changed();
}

void ScreenFacility::show_surface_if_changed() {
  Surface* surface = screen_surface();
  if (surface == nullptr) return;
  // A surface the window does not hold, or one with a new palette, is new everywhere.
  if (shown_ != screen_surface_ || surface->palette != shown_palette_)
    surface->changed_everywhere();
  if (!surface->has_changes()) return;
  // Only the pixels that differ from what the window shows go to it.
  const PictureChanges changes = shown_copy_.narrow(*surface, surface->take_changes());
  if (!changes.any()) return;
  shown_ = screen_surface_;
  shown_palette_ = surface->palette;
  backend_.show_picture(*surface, changes, PictureKind::kSurface);
}

void ScreenFacility::show_grid_if_changed() {
  // Nothing is shown before the program made its first screen.
  if (!grid_made_) return;
  if (shown_ != kShownGrid) grid_.changes_everywhere();
  if (!grid_.changes().any()) return;
  if (!text_picture_) text_picture_ = std::make_unique<TextPicture>(backend_.monospace_font_file());
  const PictureChanges changes = text_picture_->update(grid_);
  shown_ = kShownGrid;
  backend_.show_picture(text_picture_->picture(), changes, PictureKind::kTextGrid);
}

// ---- Window ----

void ScreenFacility::title(const std::string& text) { backend_.set_title(text); }
void ScreenFacility::icon() { backend_.set_icon(); }
void ScreenFacility::centre() { backend_.centre(); }
int ScreenFacility::desktop_width() { return backend_.desktop_width(); }
int ScreenFacility::desktop_height() { return backend_.desktop_height(); }
void ScreenFacility::beep() { backend_.beep(); }
void ScreenFacility::fullscreen(bool on) { backend_.set_fullscreen(on); }
void ScreenFacility::on_top(bool on) { backend_.set_on_top(on); }
std::string ScreenFacility::monospace_font_file() { return backend_.monospace_font_file(); }

void ScreenFacility::refresh() {
  if (screen_surface_ == 0) {
    show_grid_if_changed();
    return;
  }
  // From the first present() on only presented frames are shown.
  if (!presented_) show_surface_if_changed();
}

void ScreenFacility::end_if_asked() {
  // The close button and Ctrl+Break in the window, and Ctrl+C, SIGTERM and SIGHUP from
  // outside, end the program from wherever it waits, through its normal end.
  if (backend_.end_requested() || platform::end_requested()) throw ProgramEnd{};
}

void ScreenFacility::process_events() {
  backend_.process_events();
  end_if_asked();
  // A box answered while the program waits anywhere goes at once (No ends it here).
  follow_error_boxes();
  int width = 0;
  int height = 0;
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
  // Sleeps in the window system until the time is up, waking only for its events.
  for (;;) {
    process_events();
    const int64_t now = clock.monotonic_ms();
    if (now >= deadline) return;
    wait_in_backend(deadline - now);
  }
}

void ScreenFacility::wait_in_backend(int64_t timeout_ms, std::span<const platform::Waitable> also) {
  // The request to end wakes every wait: a signal that came just before the sleep
  // began must not wait out its time.
  std::optional<platform::Waitable> end = platform::process().end_waitable();
  if (!end) {
    backend_.wait_for_events(timeout_ms, also);
    return;
  }
  std::vector<platform::Waitable> all(also.begin(), also.end());
  all.push_back(*end);
  backend_.wait_for_events(timeout_ms, all);
}

void ScreenFacility::wait(const platform::WaitSet& set) {
  process_events();
  // A key that came in just now is read from the connection already: no event would
  // wake the sleep for it.
  if (backend_.key_waiting()) return;
  if (set.due_ms == platform::kNeverDue) {
    wait_in_backend(kNoTimeLimit, set.waitables);
    return;
  }
  const int64_t now = platform::clock().monotonic_ms();
  if (now >= set.due_ms) return;
  wait_in_backend(set.due_ms - now, set.waitables);
}

std::string ScreenFacility::key() {
  process_events();
  return backend_.take_key();
}

void ScreenFacility::wait_key() {
  for (;;) {
    process_events();
    if (!backend_.take_key().empty()) return;
    wait_in_backend(kNoTimeLimit);
  }
}

bool ScreenFacility::resized() {
  process_events();
  const bool flag = resize_flag_;
  resize_flag_ = false;
  return flag;
}

int ScreenFacility::client_width() { return reported_client_ ? reported_client_->first : width(); }

int ScreenFacility::client_height() {
  return reported_client_ ? reported_client_->second : height();
}

}  // namespace dialwise
