// What one redraw of a reading costs on a 1440 x 810 surface in the stacked layout:
// clear, right-align two values, draw two units and a mode. Also a rebuild, which
// loads the four fonts anew and draws the first frame with nothing cached.
#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>

#include "screen/toolkit/font_library.h"
#include "screen/toolkit/surface.h"

namespace dialwise {
namespace {

const std::string kMonospace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The digit font built beside the program when there is one; DejaVu Sans Mono
// stands in for it otherwise.
std::string digit_font() {
  const std::string built = std::string(DIALWISE_BUILD_DIR) + "/unit.ttf";
  struct stat info {};
  return stat(built.c_str(), &info) == 0 ? built : kMonospace;
}

// Font sizes and positions of the stacked layout for a 1440 x 810 surface.
constexpr int kWidth = 1440;
constexpr int kHeight = 810;
constexpr int kVal1Size = 418, kUnit1Size = 130, kVal2Size = 288, kUnit2Size = 79;
constexpr int kVal1X = 1008, kVal1Y = 378, kUnit1X = 1037, kUnit1Y = 407;
constexpr int kVal2X = 1152, kVal2Y = 64, kUnit2X = 1282, kUnit2Y = 86;

struct Fonts {
  int32_t val1, unit1, val2, unit2;
};

Fonts load_fonts(FontLibrary& library) {
  const std::string digits = digit_font();
  return {library.load(digits, kVal1Size), library.load(kMonospace, kUnit1Size),
          library.load(digits, kVal2Size), library.load(kMonospace, kUnit2Size)};
}

// keep_inside moves a value that would start left of the surface to its left edge:
// the wide stand-in font runs off the edge, and clipped pixels cost nothing, so
// this shows the cost of a value box that is painted in full.
void draw_reading(FontLibrary& library, const Fonts& fonts, Surface& surface, bool keep_inside) {
  auto left_of = [&](int right, int width) {
    return keep_inside && right < width ? 0 : right - width;
  };
  surface.clear();
  const std::string val1 = " 1.2345";
  library.draw(fonts.val1, surface, left_of(kVal1X, library.text_width(fonts.val1, val1)), kVal1Y,
               val1);
  library.draw(fonts.unit1, surface, kUnit1X, kUnit1Y, "V");
  library.draw(fonts.unit1, surface, kUnit1X, kUnit1Y + kUnit1Size, "DC");
  const std::string val2 = " 50.000";
  library.draw(fonts.val2, surface, left_of(kVal2X, library.text_width(fonts.val2, val2)), kVal2Y,
               val2);
  library.draw(fonts.unit2, surface, kUnit2X, kUnit2Y, "Hz");
  library.draw(fonts.unit2, surface, kUnit2X, kUnit2Y + kUnit2Size, "");
}

Surface green_on_black() {
  Surface surface(kWidth, kHeight);
  surface.foreground = 2;
  surface.background = 0;
  return surface;
}

void BM_RedrawReading(benchmark::State& state) {
  FontLibrary library;
  const Fonts fonts = load_fonts(library);
  Surface surface = green_on_black();
  const bool keep_inside = state.range(0) != 0;
  draw_reading(library, fonts, surface, keep_inside);
  const uint64_t renders = library.glyph_renders();
  for (auto _ : state) {
    draw_reading(library, fonts, surface, keep_inside);
    benchmark::DoNotOptimize(surface.pixels.data());
  }
  state.counters["new_glyph_renders"] = static_cast<double>(library.glyph_renders() - renders);
  state.SetLabel(digit_font());
}
BENCHMARK(BM_RedrawReading)->ArgName("keep_inside")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RebuildFontsAndFirstDraw(benchmark::State& state) {
  Surface surface = green_on_black();
  for (auto _ : state) {
    FontLibrary library;
    const Fonts fonts = load_fonts(library);
    draw_reading(library, fonts, surface, false);
    benchmark::DoNotOptimize(surface.pixels.data());
  }
  state.SetLabel(digit_font());
}
BENCHMARK(BM_RebuildFontsAndFirstDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dialwise
