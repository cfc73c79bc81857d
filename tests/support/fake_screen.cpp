// The recording screen facility for tests.
#include "tests/support/fake_screen.h"

#include <algorithm>

#include "identity/error_report.h"
#include "platform/services.h"

namespace dialwise::testing {
namespace {
// Writes screen calls down as lines of text while text operations also change a real grid and
// drawing on surfaces leaves no pixels. The handle in `surface` tells the two modes apart: 0 is
// the text grid, and new_surface() sets another value. Sleeps and waits move the installed
// platform clock, and scripted keys and resize reports are used up from the front.
std::string opt(const std::optional<int>& v) { return v ? std::to_string(*v) : "-"; }
}  // namespace

FakeScreen::FakeScreen() = default;
FakeScreen::~FakeScreen() = default;

// Starts with a new grid, so cells, colours and cursor of the earlier one are gone, and clear()
// works on the cells again.
void FakeScreen::text_grid(int columns, int rows) {
  calls.push_back("text_grid " + std::to_string(columns) + " " + std::to_string(rows));
  surface = 0;
  grid = TextGrid(columns, rows);
}
void FakeScreen::color(int foreground) {
  calls.push_back("color " + std::to_string(foreground));
  grid.color(foreground);
}
void FakeScreen::color(int foreground, int background) {
  calls.push_back("color " + std::to_string(foreground) + " " + std::to_string(background));
  grid.color(foreground, background);
}
void FakeScreen::clear() {
  calls.push_back("clear");
  // With a surface current only the call is recorded, and the text cells stay as they were.
  if (surface == 0) grid.clear();
}
// A coordinate left out is recorded as a dash, as in "locate - 5 hidden", and handed to the grid
// still unset.
void FakeScreen::locate(std::optional<int> r, std::optional<int> c, bool cursor_shown) {
  calls.push_back("locate " + opt(r) + " " + opt(c) + (cursor_shown ? " shown" : " hidden"));
  grid.locate(r, c, cursor_shown);
}
void FakeScreen::print(const std::string& text, bool line_end) {
  calls.push_back("print '" + text + "'" + (line_end ? " eol" : ""));
  printed += text;
  // Only line ends asked for by the caller get here; where the grid wraps a long text, `printed`
  // shows no break.
  if (line_end) printed += "\n";
  grid.print(text, line_end);
}
void FakeScreen::print_unwrapped(const std::string& text) {
  calls.push_back("print_unwrapped '" + text + "'");
  printed += text;
  grid.print(text, false, /*wrap_rule=*/false);
}
void FakeScreen::scroll_region(int first_row, int last_row) {
  calls.push_back("scroll_region " + std::to_string(first_row) + " " + std::to_string(last_row));
  grid.scroll_region(first_row, last_row);
}
void FakeScreen::scroll_region_reset() {
  calls.push_back("scroll_region_reset");
  grid.scroll_region_reset();
}

int32_t FakeScreen::new_surface(int w, int h) {
  calls.push_back("new_surface " + std::to_string(w) + " " + std::to_string(h));
  // Surfaces and fonts draw on one counter: after a first surface with handle 1, the next font
  // gets 1002.
  surface = next_handle_++;
  surface_width = w;
  surface_height = h;
  return surface;
}
void FakeScreen::free_surface(int32_t handle) {
  calls.push_back("free_surface " + std::to_string(handle));
}
int32_t FakeScreen::load_font(const std::string& path, int size) {
  calls.push_back("load_font " + path + " " + std::to_string(size));
  // A bad size raises an error, while a missing font just returns 0 and leaves it to the caller to
  // notice. The size is checked first, so a missing font with size 0 raises the error.
  if (size < 1) {
    raise_error(kIllegalFunctionCall, "loading font " + path);
    return 0;
  }
  if (missing_fonts.count(path) != 0) return 0;
  return 1000 + next_handle_++;
}
void FakeScreen::free_font(int32_t handle) {
  calls.push_back("free_font " + std::to_string(handle));
}
// Every handle but 0 measures 20, whatever size the font was loaded with, so layouts in tests do
// not depend on real fonts.
int FakeScreen::font_height(int32_t handle) {
  if (handle == 0) {
    raise_error(kInvalidHandle, "measuring font height");
    return 0;
  }
  return 20;
}
void FakeScreen::select_font(int32_t handle) {
  calls.push_back("select_font " + std::to_string(handle));
  if (handle == 0) {
    raise_error(kInvalidHandle, "selecting font");
    // The earlier selection stays in place after the error.
    return;
  }
  selected_font_ = handle;
}
int FakeScreen::text_width(const std::string& text) {
  return char_width * static_cast<int>(text.size());
}
void FakeScreen::draw_text(int x, int y, const std::string& text) {
  calls.push_back("draw_text " + std::to_string(x) + " " + std::to_string(y) + " '" + text + "'");
}
void FakeScreen::fill_rect(int x, int y, int w, int h) {
  calls.push_back("fill_rect " + std::to_string(x) + " " + std::to_string(y) + " " +
                  std::to_string(w) + " " + std::to_string(h));
}
void FakeScreen::clear_area(int x, int y, int w, int h) {
  calls.push_back("clear_area " + std::to_string(x) + " " + std::to_string(y) + " " +
                  std::to_string(w) + " " + std::to_string(h));
}
void FakeScreen::palette_entry(int index, int red, int green, int blue) {
  calls.push_back("palette_entry " + std::to_string(index) + " " + std::to_string(red) + " " +
                  std::to_string(green) + " " + std::to_string(blue));
}
void FakeScreen::present() { calls.push_back("present"); }

void FakeScreen::title(const std::string& text) {
  calls.push_back("title '" + text + "'");
  last_title = text;
}
void FakeScreen::icon() { calls.push_back("icon"); }
void FakeScreen::centre() { calls.push_back("centre"); }
void FakeScreen::beep() { calls.push_back("beep"); }
void FakeScreen::sleep(double seconds) {
  calls.push_back("sleep " + std::to_string(seconds));
  slept_seconds += seconds;
  // Adding a half rounds to the nearest millisecond, where the cast alone would cut off: 0.0166 s
  // becomes 17 ms, not 16.
  platform::clock().sleep_ms(static_cast<int64_t>(seconds * 1000 + 0.5));
}
void FakeScreen::wait(const platform::WaitSet& set) {
  waits.push_back(set);
  platform::Clock& clock = platform::clock();
  // Handled before the subtraction below, as there is no due moment to count from. The clock still
  // moves on by a second, so a loop that watches the time makes progress.
  if (set.due_ms == platform::kNeverDue) {
    calls.push_back("wait");
    clock.sleep_ms(1000);
    return;
  }
  // With the clock at 1000000 and a due time of 1000250 this records "wait 250"; a moment already
  // past counts as 0.
  const int64_t left = std::max<int64_t>(0, set.due_ms - clock.monotonic_ms());
  calls.push_back("wait " + std::to_string(left));
  clock.sleep_ms(left);
}

std::string FakeScreen::key() {
  if (keys.empty()) return "";
  std::string k = keys.front();
  keys.pop_front();
  return k;
}
void FakeScreen::wait_key() {
  calls.push_back("wait_key");
  ++key_waits;
  // Returns at once even when the script is empty, so a test cannot hang here. The key is dropped,
  // and a later key() gives the one after it.
  if (!keys.empty()) keys.pop_front();
}
// Each call uses up one report, false ones included, so a test can place a resize at a chosen
// call; after the last report the answer stays false.
bool FakeScreen::resized() {
  if (resize_reports.empty()) return false;
  bool r = resize_reports.front();
  resize_reports.pop_front();
  return r;
}

}  // namespace dialwise::testing
