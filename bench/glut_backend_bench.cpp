// What the window costs the program's loop: a poll with nothing new (the program
// polls about 20 times a second), a changed text grid, and graphic frames of 960x768
// (three quarters of a 1280x1024 desktop), changed and unchanged. Needs an X
// display: run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "screen/glut/glut_backend.h"

namespace dialwise {
namespace {

bool have_display() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

void wait_for_window(GlutBackend& backend) {
  while (!backend.window_exists()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TextGrid table_grid() {
  TextGrid grid(57, 11);
  grid.color(7, 0);
  grid.clear();
  for (int row = 2; row <= 11; ++row) {
    grid.locate(row, 1, false);
    grid.print("2025-10-22  11:03:40    +1.2345  V DC     +50.000  Hz    ", false);
  }
  return grid;
}

void BM_IdlePollWithTextGrid(benchmark::State& state) {
  if (!have_display()) return state.SkipWithError("no X display");
  GlutBackend backend;
  const TextGrid grid = table_grid();
  backend.screen_changed(456, 176);
  wait_for_window(backend);
  backend.display_text(grid);
  for (auto _ : state) {
    backend.process_events();
    backend.display_text(grid);  // unchanged: nothing is drawn
    benchmark::DoNotOptimize(backend.take_key());
  }
}
BENCHMARK(BM_IdlePollWithTextGrid);

void BM_TextGridRowChanged(benchmark::State& state) {
  if (!have_display()) return state.SkipWithError("no X display");
  GlutBackend backend;
  TextGrid grid = table_grid();
  backend.screen_changed(456, 176);
  wait_for_window(backend);
  int n = 0;
  for (auto _ : state) {
    grid.locate(11, 25, false);
    grid.print(std::to_string(10000 + (n++ % 90000)), false);
    backend.display_text(grid);
    backend.process_events();
  }
}
BENCHMARK(BM_TextGridRowChanged)->Unit(benchmark::kMillisecond);

void BM_SurfaceFrame(benchmark::State& state) {
  if (!have_display()) return state.SkipWithError("no X display");
  const bool changed = state.range(0) != 0;
  GlutBackend backend;
  Surface surface(960, 768);
  backend.screen_changed(960, 768);
  wait_for_window(backend);
  backend.display_surface(surface);
  int n = 0;
  for (auto _ : state) {
    if (changed) surface.at(n++ % 960, 100) ^= 2;
    backend.display_surface(surface);
    backend.process_events();
  }
  state.SetLabel(changed ? "changed" : "unchanged");
}
BENCHMARK(BM_SurfaceFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dialwise
