// What the bench's additions cost each reading: the shown value (scale and zero) and
// the band's judgement, against the reading alone.
#include <benchmark/benchmark.h>

#include "base/program_state.h"
#include "meter/decoding.h"
#include "readings/limits.h"
#include "readings/shown_value.h"

namespace dialwise {
namespace {

DisplayReading primary() {
  return decode_reading_line("+1.2345E+0 VDC").value_or(Reading{}).primary;
}

void NothingSet(benchmark::State& state) {
  reset_program_state();
  const DisplayReading raw = primary();
  for (auto _ : state) benchmark::DoNotOptimize(shown_display(raw));
}
BENCHMARK(NothingSet);

void ScaleZeroAndLimits(benchmark::State& state) {
  reset_program_state();
  const DisplayReading raw = primary();
  shown_settings().scale = ScaleSetting{10, 0, "A", ""};
  toggle_zero(raw);
  alarm_band().set_high(1.0, "");
  int64_t now = 0;
  for (auto _ : state) {
    const DisplayReading shown = shown_display(raw);
    benchmark::DoNotOptimize(
        alarm_band().judge({shown.value, shown.overload, shown.base_unit}, ++now));
  }
}
BENCHMARK(ScaleZeroAndLimits);

}  // namespace
}  // namespace dialwise
