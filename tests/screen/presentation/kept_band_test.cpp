// A frame that keeps the trend band leaves the band exactly as it was last drawn, and
// above it gives exactly the pixels a whole redraw would: on the real screen facility
// with the real fonts, over readings of changing width, new extremes, an overload, a
// new run and the key help; and the window, which gets only the changes, always
// shows the surface as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "identity/error_report.h"
#include "readings/reading_run.h"
#include "screen/presentation/extras_drawing.h"
#include "screen/presentation/extras_view.h"
#include "screen/presentation/layout.h"
#include "screen/presentation/reading_display.h"
#include "screen/toolkit/screen_facility.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

struct SentReading {
  std::string field;  // as the meter sends it
  std::string value;  // as the display shows it
  std::string unit;
};

// Where two pictures of the window first differ, and in how many pixels.
std::string first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return "sizes differ";
  size_t first = a.size(), count = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (count++ == 0) first = i;
  }
  if (count == 0) return "none";
  return std::to_string(count) + " pixels, the first at x " + std::to_string(first % 960) + " y " +
         std::to_string(first / 960);
}

class KeptBandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_error_box(&backend);
    use_screen(&facility);
    APP.PATH = std::string(DIALWISE_BUILD_DIR) + "/";
    APP.TITLE = "meter45 (COM3) FLUKE, 45";
    facility.new_surface(960, 768);
    extras_view().statistics = true;
    extras_view().trend = true;
  }
  void TearDown() override {
    use_screen(nullptr);
    use_error_box(nullptr);
  }

  // Returns whether the frame kept the band.
  bool show(const SentReading& r) {
    const Reading shown = testing::make_current(testing::reading_from_line(r.field));
    EXPECT_EQ(shown.primary.text, r.value);
    EXPECT_EQ(shown.primary.unit, r.unit);
    const bool kept = trend_band_kept(fake.clock.ms);
    SCREENUPDATE(0);
    return kept;
  }
  const std::vector<uint8_t>& pixels() {
    return facility.surface(facility.surface_handle())->pixels;
  }

  testing::FakeServices fake;
  testing::FakeBackend backend;
  ScreenFacility facility{backend};
};

TEST_F(KeptBandTest, AKeptBandIsTheOneLastDrawnAndAboveItIsAWholeRedraw) {
  RESIZE();
  const ExtrasBands& b = extras_view().bands;
  ASSERT_GT(b.band_height, 0);
  ASSERT_NE(extras_view().label_font, 0);
  const size_t band_start = static_cast<size_t>(b.band_top) * 960;
  auto above_band = [&] {
    return std::vector<uint8_t>(pixels().begin(), pixels().begin() + band_start);
  };
  auto band = [&] { return std::vector<uint8_t>(pixels().begin() + band_start, pixels().end()); };

  const SentReading readings[] = {
      {"+1.2345E+0 VDC", "+1.2345", "V"}, {"-0.0012E+0 VDC", "-0.0012", "V"},
      {"+9.9999E+0 VDC", "+9.9999", "V"}, {"+1E+9 VDC", "+OL", "V"},
      {"+12.345E+0 VDC", "+12.345", "V"}, {"+1.0000E+0 VDC", "+1.0000", "V"},
  };
  std::vector<uint8_t> band_drawn;
  int kept = 0, compared = 0;
  for (int i = 0; i < 240; ++i) {
    SCOPED_TRACE(i);
    fake.clock.ms += 50;
    if (i == 120) show({"+100.00E+0 OHMS", "+100.00", "\xEA"});  // a new run
    if (i == 180) show_key_help(fake.clock.ms);
    if (show(readings[i % 6])) {
      ++kept;
      EXPECT_EQ(first_difference(band(), band_drawn), "none");
    }
    band_drawn = band();
    // The window got every change.
    ASSERT_TRUE(backend.shown.has_value());
    ASSERT_EQ(first_difference(backend.shown->pixels, pixels()), "none");
    if (i % 7 != 3) continue;
    // Above the band, the same moment drawn whole.
    const std::vector<uint8_t> after_reading = above_band();
    extras_view().band_on_surface.reset();
    SCREENUPDATE(0);
    EXPECT_EQ(first_difference(above_band(), after_reading), "none");
    band_drawn = band();
    ++compared;
  }
  EXPECT_GT(kept, 150);  // most frames kept the band
  EXPECT_GT(compared, 30);
  EXPECT_TRUE(backend.box_titles.empty());
}

}  // namespace
}  // namespace dialwise
