// What decoding one reading costs: a SCPI meter's reply (the number read exactly,
// shown to the meter's digits, as a display of a Reading) beside the Fluke 45's
// reading line (both displays decoded into a Reading), and a function reply.
#include <benchmark/benchmark.h>

#include "meter/decoding.h"
#include "meter/scpi_function.h"
#include "meter/scpi_models.h"
#include "meter/scpi_reading.h"

namespace {

using namespace dialwise;

void BM_ScpiReadingReply(benchmark::State& state) {
  const scpi::ScpiModel& model = *scpi::find_model("34401a");
  const scpi::DisplayContext context{
      scpi::parse_function_reply("\"VOLT +1.000000E+01,+3.000000E-06\""), model.display_digits};
  for (auto _ : state) {
    const scpi::ReadingReply reply = scpi::parse_reading_reply("+1.23456789E+00\n", model.overload);
    const scpi::ScpiDisplay shown = scpi::display_reading(reply, context);
    benchmark::DoNotOptimize(scpi::to_display_reading(shown));
  }
}
BENCHMARK(BM_ScpiReadingReply);

void BM_Fluke45ReadingLine(benchmark::State& state) {
  const std::string line = "+230.12E+0 VAC, +50.002E+0 FREQ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode_reading_line(line));
  }
}
BENCHMARK(BM_Fluke45ReadingLine);

void BM_ScpiFunctionReply(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        scpi::parse_function_reply("\"VOLT:AC +1.000000E+02,+1.000000E-04\"\n"));
  }
}
BENCHMARK(BM_ScpiFunctionReply);

}  // namespace
