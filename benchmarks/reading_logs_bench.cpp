// What a reading costs in the logs (three write(2) calls to real files) and what a
// layout rebuild spends asking fontconfig for the monospace font.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "base/reading.h"
#include "logs/reading_logs.h"
#include "platform/posix/platform_services.h"
#include "screen/presentation/layout_math.h"
#include "screen/x11/system_fonts.h"

namespace {

// Times only write_log_records; opening and closing the logs stay outside the loop. The services
// go in before clock() is asked for the wall time, and the working directory moves to the scratch
// one before the logs open. The absolute path, which mkdtemp writes into pattern, still works for
// remove_all after the old directory is restored.
void BM_WriteLogRecords(benchmark::State& state) {
  char pattern[] = "/tmp/dialwise_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no scratch directory");
    return;
  }
  dialwise::platform::install_services(dialwise::platform::posix::platform_services(0, nullptr));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  dialwise::Reading reading;
  reading.primary.text = "+1.2345";
  reading.primary.unit = "mV";
  reading.secondary.text = "+50.000";
  reading.secondary.unit = "Hz";
  reading.arrived_wall = dialwise::platform::clock().wall_time();
  dialwise::open_reading_logs();
  for (auto _ : state) dialwise::write_log_records(reading);
  dialwise::close_reading_logs();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_WriteLogRecords);

// Asks for the same family each time, so any first-call set-up is spread over the iterations.
void BM_FontconfigMonospace(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(dialwise::fontconfig_match_file("monospace"));
}
BENCHMARK(BM_FontconfigMonospace);

// Each step feeds the next: the 16:9 window picks the layout, which sets four font sizes, which
// place the texts. Keeping the last result therefore keeps the whole chain.
void BM_LayoutArithmetic(benchmark::State& state) {
  for (auto _ : state) {
    const auto kind = dialwise::layout_for(dialwise::aspect_ratio(1440, 810));
    const auto sizes = dialwise::font_sizes(kind, 1440, 810);
    benchmark::DoNotOptimize(dialwise::text_positions(
        kind, 1440, 810, {sizes.val1, sizes.unit1, sizes.val2, sizes.unit2}));
  }
}
BENCHMARK(BM_LayoutArithmetic);

}  // namespace
