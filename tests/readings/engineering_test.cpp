// Quantities in base units written with five significant digits and an engineering
// prefix, the same under any locale.
#include "readings/engineering.h"

#include <gtest/gtest.h>

#include <clocale>

namespace dialwise {
namespace {

TEST(EngineeringText, PrefixAndFiveDigits) {
  const struct {
    double value;
    const char* unit;
    std::string text;
  } cases[] = {
      // clang-format off
      {1.2345, "V", "1.2345 V"},
      {0.0012345, "V", "1.2345 mV"},
      {-0.012345, "A", "-12.345 mA"},
      {230.12, "V", "230.12 V"},
      {10000, "\xEA", "10.000 k\xEA"},
      {0.0001, "A", "100.00 \xE6" "A"},
      {0.99999, "V", "999.99 mV"},
      {0.999996, "V", "1.0000 V"},  // rounds up into the next prefix
      {9.99996, "V", "10.000 V"},   // rounds up to one more digit before the point
      {-99.9996, "V", "-100.00 V"},
      {1e9, "\xEA", "1.0000 G\xEA"},
      {0, "V", "0.0000 V"},
      {2.9e-4, "V", "290.00 \xE6V"},
      {5e15, "Hz", "5000.00 THz"},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(engineering_text(c.value, c.unit), c.text) << c.value;
}

TEST(EngineeringText, NoDecimalCommaUnderAGermanLocale) {
  const char* before = std::setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  EXPECT_EQ(engineering_text(1.2345, "V"), "1.2345 V");
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace dialwise
