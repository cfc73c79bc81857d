// What SCREENUPDATE costs for one new reading in graphic mode on a 1440 x 810 window
// (the stacked layout, built by RESIZE with the digit font beside the program and
// the system monospace font), through the real screen facility and a window backend
// that only counts frames. Counters show that a redraw loads no font file and
// renders no glyph it rendered before. Also the rebuild itself, with its pause
// skipped. No X display needed.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "base/app_state.h"
#include "base/program_state.h"
#include "identity/error_report.h"
#include "meter/decoding.h"
#include "platform/posix/platform_services.h"
#include "platform/services.h"
#include "readings/reading_run.h"
#include "screen/presentation/extras_view.h"
#include "screen/presentation/layout.h"
#include "screen/presentation/reading_display.h"
#include "screen/toolkit/backend.h"
#include "screen/toolkit/screen_facility.h"
#include "screen/x11/system_fonts.h"

namespace dialwise {
namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 810;

// A window that exists at once, never changes size and keeps no copy of the frames.
class CountingBackend final : public Backend {
 public:
  void screen_changed(int, int) override {}
  void show_picture(const Surface& picture, const PictureChanges& changes, PictureKind) override {
    ++frames;
    if (changes.everything) {
      pixels += picture.bounds().area();
      return;
    }
    for (const PixelRect& rect : changes.rects) pixels += rect.area();
  }
  void set_title(const std::string&) override {}
  void set_icon() override {}
  void centre() override {}
  int desktop_width() override { return 1920; }
  int desktop_height() override { return 1080; }
  bool window_exists() override { return true; }
  std::string monospace_font_file() override { return fontconfig_match_file("monospace"); }
  void beep() override {}
  void process_events() override {}
  // No events ever come: a wait lasts its whole time, on whatever clock is installed.
  void wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable>) override {
    platform::clock().sleep_ms(timeout_ms);
  }
  std::string take_key() override { return {}; }
  bool take_resize(int&, int&) override { return false; }
  bool end_requested() override { return false; }
  void set_end_check(std::function<void()>) override {}
  bool ask_continue(const std::string&, const std::string&) override {
    ++errors;
    return true;
  }
  void show_message(const std::string&, const std::string&) override { ++errors; }

  int64_t frames = 0;
  int64_t pixels = 0;  // in the changed rectangles of every frame
  int64_t errors = 0;
};

// The facility, counting the fonts the program loads through it.
class CountingScreen final : public Screen {
 public:
  explicit CountingScreen(ScreenFacility& inner) : s_(inner) {}
  int64_t font_loads = 0;

  int32_t load_font(const std::string& path, int size) override {
    ++font_loads;
    return s_.load_font(path, size);
  }
  void text_grid(int columns, int rows) override { s_.text_grid(columns, rows); }
  void color(int foreground) override { s_.color(foreground); }
  void color(int foreground, int background) override { s_.color(foreground, background); }
  void clear() override { s_.clear(); }
  void locate(std::optional<int> row, std::optional<int> column, bool shown) override {
    s_.locate(row, column, shown);
  }
  void print(const std::string& text, bool line_end) override { s_.print(text, line_end); }
  void print_unwrapped(const std::string& text) override { s_.print_unwrapped(text); }
  void scroll_region(int first, int last) override { s_.scroll_region(first, last); }
  void scroll_region_reset() override { s_.scroll_region_reset(); }
  int current_row() override { return s_.current_row(); }
  int32_t new_surface(int width, int height) override { return s_.new_surface(width, height); }
  void free_surface(int32_t handle) override { s_.free_surface(handle); }
  int32_t surface_handle() override { return s_.surface_handle(); }
  int width() override { return s_.width(); }
  int height() override { return s_.height(); }
  void free_font(int32_t handle) override { s_.free_font(handle); }
  int font_height(int32_t handle) override { return s_.font_height(handle); }
  void select_font(int32_t handle) override { s_.select_font(handle); }
  int text_width(const std::string& text) override { return s_.text_width(text); }
  void draw_text(int x, int y, const std::string& text) override { s_.draw_text(x, y, text); }
  void fill_rect(int x, int y, int w, int h) override { s_.fill_rect(x, y, w, h); }
  void clear_area(int x, int y, int w, int h) override { s_.clear_area(x, y, w, h); }
  void palette_entry(int index, int red, int green, int blue) override {
    s_.palette_entry(index, red, green, blue);
  }
  void present() override { s_.present(); }
  void title(const std::string& text) override { s_.title(text); }
  void icon() override { s_.icon(); }
  void centre() override { s_.centre(); }
  int desktop_width() override { return s_.desktop_width(); }
  int desktop_height() override { return s_.desktop_height(); }
  bool ready() override { return s_.ready(); }
  void beep() override { s_.beep(); }
  std::string monospace_font_file() override { return s_.monospace_font_file(); }
  void sleep(double seconds) override { s_.sleep(seconds); }
  std::string key() override { return s_.key(); }
  void wait_key() override { s_.wait_key(); }
  void wait(const platform::WaitSet& set) override { s_.wait(set); }
  bool resized() override { return s_.resized(); }
  int client_width() override { return s_.client_width(); }
  int client_height() override { return s_.client_height(); }

 private:
  ScreenFacility& s_;
};

// Time that passes at once: the rebuild's pause costs nothing here.
class InstantClock final : public platform::Clock {
 public:
  LocalTime local_time() override { return {2025, 10, 22, 11, 3, 40}; }
  WallTime wall_time() override { return {1761123820000 + now_, 7200}; }
  int64_t monotonic_ms() override { return now_; }
  void sleep_ms(int64_t ms) override { now_ += ms; }

 private:
  int64_t now_ = 0;
};

// The program in graphic mode after INIT: a 1440 x 810 surface, rebuilt by RESIZE,
// showing a two-display reading. Logging is off: the logs have a benchmark of
// their own.
// A meter line as the main loop takes it: decoded once, arrived now, made current.
void take_line(const std::string& line, platform::Clock& clock) {
  Reading reading = decode_reading_line(line).value_or(Reading{});
  reading.arrived_ms = clock.monotonic_ms();
  reading.arrived_wall = clock.wall_time();
  reading.sequence = reading_run().readings() + 1;
  store_reading(reading);
  reading_run().take(reading);
}

struct GraphicProgram {
  CountingBackend backend;
  ScreenFacility facility{backend};
  CountingScreen counted{facility};
  InstantClock clock;

  // with_extras: the statistics line and the trend band on, with two minutes of
  // readings at 20 a second in the run.
  explicit GraphicProgram(bool with_extras = false) {
    reset_program_state();
    platform::Services services = platform::posix::platform_services(0, nullptr);
    services.clock = &clock;
    platform::install_services(services);
    use_screen(&counted);
    use_error_box(&backend);
    APP = APPTYPE{};
    FNT = FONTTYPE{};
    APP.PATH = std::string(DIALWISE_BUILD_DIR) + "/";  // unit.ttf is built there
    APP.TITLE = "dialwise (COM3) 45, 0, 1.6 D1.6";
    take_line("+230.12E+0 VAC, +50.002E+0 FREQ", clock);
    if (with_extras) {
      extras_view().statistics = true;
      extras_view().trend = true;
      for (int i = 0; i < 2400; ++i) {
        const std::string line =
            "+" + std::to_string(230 + i % 7) + ".1" + std::to_string(i % 10) + "E+0 VAC";
        clock.sleep_ms(50);
        take_line(line, clock);
      }
    }
    counted.new_surface(kWidth, kHeight);
    RESIZE();
  }
  ~GraphicProgram() {
    use_error_box(nullptr);
    use_screen(nullptr);
    platform::install_services({});
  }
};

void BM_ScreenUpdateNewReading(benchmark::State& state) {
  GraphicProgram program(state.range(0) != 0);
  if (program.backend.errors != 0 || FNT.VAL1FONT == 0) {
    return state.SkipWithError("the layout did not build (is unit.ttf beside the program?)");
  }
  const char* values[] = {"+230.12", "+230.13", "+230.11", "+230.14"};
  int n = 0;
  for (const char* value : values) {  // every glyph of these readings is rendered once
    take_line(std::string(value) + "E+0 VAC, +50.002E+0 FREQ", program.clock);
    SCREENUPDATE(-1);
  }
  const uint64_t renders = program.facility.fonts().glyph_renders();
  const int64_t loads = program.counted.font_loads;
  const int64_t frames = program.backend.frames;
  const int64_t pixels = program.backend.pixels;
  // A reading every 50 ms of the program's clock, as at 20 readings a second: the
  // trend's trace moves on every half second.
  for (auto _ : state) {
    program.clock.sleep_ms(50);
    take_line(std::string(values[n++ & 3]) + "E+0 VAC, +50.002E+0 FREQ", program.clock);
    SCREENUPDATE(-1);
  }
  state.counters["font_loads_per_redraw"] =
      static_cast<double>(program.counted.font_loads - loads) /
      static_cast<double>(state.iterations());
  state.counters["new_glyph_renders"] =
      static_cast<double>(program.facility.fonts().glyph_renders() - renders);
  state.counters["glyph_renders_total"] =
      static_cast<double>(program.facility.fonts().glyph_renders());
  state.counters["frames_per_redraw"] = static_cast<double>(program.backend.frames - frames) /
                                        static_cast<double>(state.iterations());
  // The share of the frame a new reading sends to the window.
  state.counters["frame_share_sent"] = static_cast<double>(program.backend.pixels - pixels) /
                                       static_cast<double>(state.iterations()) / (kWidth * kHeight);
  state.counters["errors"] = static_cast<double>(program.backend.errors);
}
// 0: the reading alone; 1: with the statistics line and the trend band.
BENCHMARK(BM_ScreenUpdateNewReading)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ResizeAtTheSameSize(benchmark::State& state) {
  GraphicProgram program;
  if (program.backend.errors != 0 || FNT.VAL1FONT == 0) {
    return state.SkipWithError("the layout did not build (is unit.ttf beside the program?)");
  }
  const int64_t loads = program.counted.font_loads;
  for (auto _ : state) RESIZE();
  // The digit font twice, the monospace font twice by its Windows name and twice
  // by fontconfig's.
  state.counters["font_loads_per_rebuild"] =
      static_cast<double>(program.counted.font_loads - loads) /
      static_cast<double>(state.iterations());
}
BENCHMARK(BM_ResizeAtTheSameSize)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dialwise
