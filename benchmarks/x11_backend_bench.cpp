// What the window costs the program's loop, on the X server of $DISPLAY: a poll with
// nothing new (the program polls about 20 times a second), a table row (a scrolled
// band and one row of cells), graphic frames of 960x768 (three quarters of a
// 1280x1024 desktop) changed whole or only where a reading's digits are, and the
// same changes shown stretched, by the server (RENDER) and in software. Each
// iteration waits for the server (XSync), so real time includes the server's work;
// CPU time is the program's own. Run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "screen/toolkit/text_grid.h"
#include "screen/toolkit/text_picture.h"
#include "screen/x11/system_fonts.h"
#include "screen/x11/window_backend.h"

namespace dialwise {
namespace {

// Xvfb may drop a client that connects in the instant another one left: ask again
// a few times before taking the display for absent.
Display* open_display() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

bool have_display() {
  Display* display = open_display();
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

PictureChanges everything() {
  PictureChanges changes;
  changes.everything = true;
  return changes;
}

// A window of this size, shown once, with the user's size when it differs.
void open_window(X11Backend& backend, int width, int height, int window_width, int window_height) {
  backend.screen_changed(width, height);
  backend.finish();
  backend.process_events();
  if (window_width != width || window_height != height) {
    // As the user would: the program's window taken to another size from outside.
    Display* display = open_display();
    if (display == nullptr) return;
    XResizeWindow(display, backend.x_window_id(), static_cast<unsigned>(window_width),
                  static_cast<unsigned>(window_height));
    XSync(display, False);
    XCloseDisplay(display);
    int w = 0, h = 0;
    while (!backend.take_resize(w, h)) {
      backend.wait_for_events(10, {});
      backend.process_events();
    }
  }
}

void BM_IdlePoll(benchmark::State& state) {
  if (!have_display()) return state.SkipWithError("no X display");
  X11Backend backend;
  open_window(backend, 456, 176, 456, 176);
  for (auto _ : state) {
    backend.process_events();
    benchmark::DoNotOptimize(backend.take_key());
  }
}
BENCHMARK(BM_IdlePoll);

// A table of 57 x 11 with a new row each iteration: the band moves, one row is new.
void table_rows(benchmark::State& state, XFeatures features, int window_width, int window_height) {
  if (!have_display()) return state.SkipWithError("no X display");
  X11Backend backend(features);
  TextPicture text(fontconfig_match_file("monospace"));
  TextGrid grid(57, 11);
  grid.clear();
  open_window(backend, 456, 176, window_width, window_height);
  backend.show_picture(text.picture(), text.update(grid), PictureKind::kTextGrid);
  backend.finish();
  int n = 0;
  for (auto _ : state) {
    grid.scroll_region(2, 11);
    grid.locate(11, 57, false);
    grid.print("", true);
    grid.locate(std::nullopt, 2, false);
    grid.print("12-13-2025  15:45:02      +1.2345  V DC    " + std::to_string(10000 + n++ % 90000),
               false);
    grid.scroll_region_reset();
    backend.show_picture(text.picture(), text.update(grid), PictureKind::kTextGrid);
    backend.finish();
    backend.process_events();
  }
}
void BM_TableRow(benchmark::State& state) { table_rows(state, {}, 456, 176); }
BENCHMARK(BM_TableRow)->Unit(benchmark::kMicrosecond);
void BM_TableRowStretchedOnTheServer(benchmark::State& state) { table_rows(state, {}, 912, 352); }
BENCHMARK(BM_TableRowStretchedOnTheServer)->Unit(benchmark::kMicrosecond);
void BM_TableRowStretchedInSoftware(benchmark::State& state) {
  table_rows(state, {true, false}, 912, 352);
}
BENCHMARK(BM_TableRowStretchedInSoftware)->Unit(benchmark::kMicrosecond);

// A 960 x 768 frame: changed everywhere, or in a box the size of a reading's digits
// (two thirds of the width, a third of the height).
void frames(benchmark::State& state, XFeatures features, bool whole, int window_width,
            int window_height) {
  if (!have_display()) return state.SkipWithError("no X display");
  X11Backend backend(features);
  Surface surface(960, 768);
  open_window(backend, 960, 768, window_width, window_height);
  backend.show_picture(surface, everything(), PictureKind::kSurface);
  backend.finish();
  PictureChanges digits;
  digits.rects = {{160, 250, 640, 256}};
  int n = 0;
  for (auto _ : state) {
    const uint8_t colour = (n++ & 1) != 0 ? 2 : 0;
    for (int y = 250; y < 250 + 256; y += 7) surface.at(300 + n % 300, y) = colour;
    backend.show_picture(surface, whole ? everything() : digits, PictureKind::kSurface);
    backend.finish();
    backend.process_events();
  }
  state.SetLabel(backend.uses_shared_memory() ? "MIT-SHM" : "plain puts");
}
void BM_FrameWhole(benchmark::State& state) { frames(state, {}, true, 960, 768); }
BENCHMARK(BM_FrameWhole)->Unit(benchmark::kMicrosecond);
void BM_FrameDigits(benchmark::State& state) { frames(state, {}, false, 960, 768); }
BENCHMARK(BM_FrameDigits)->Unit(benchmark::kMicrosecond);
void BM_FrameWholeWithoutSharedMemory(benchmark::State& state) {
  frames(state, {false, true}, true, 960, 768);
}
BENCHMARK(BM_FrameWholeWithoutSharedMemory)->Unit(benchmark::kMicrosecond);
void BM_FrameDigitsStretchedOnTheServer(benchmark::State& state) {
  frames(state, {}, false, 1100, 800);
}
BENCHMARK(BM_FrameDigitsStretchedOnTheServer)->Unit(benchmark::kMicrosecond);
void BM_FrameDigitsStretchedInSoftware(benchmark::State& state) {
  frames(state, {true, false}, false, 1100, 800);
}
BENCHMARK(BM_FrameDigitsStretchedInSoftware)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dialwise
