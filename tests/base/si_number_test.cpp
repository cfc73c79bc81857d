// The numbers a user types for a limit or a scale, with and without a prefix.
#include "base/si_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace dialwise {
namespace {

TEST(SiNumber, ReadsNumbersWithOptionalPrefixes) {
  // Micro is accepted as u, as UTF-8 (C2 B5) and as the single code page 437 byte E6. An exponent
  // and a prefix multiply: 1E3k is 1000 times 1000.
  const struct {
    std::string_view text;
    double value;
  } cases[] = {
      {"4.2", 4.2},        {"-3m", -3e-3},     {"12k", 12e3},    {"+1.5", 1.5},
      {".5", 0.5},         {"2.", 2},          {"470u", 470e-6}, {"470\xC2\xB5", 470e-6},
      {"470\xE6", 470e-6}, {"10n", 10e-9},     {"3p", 3e-12},    {"2M", 2e6},
      {"1G", 1e9},         {"1.5e-3", 1.5e-3}, {"1E3k", 1e6},    {"0", 0},
  };
  for (const auto& c : cases) {
    const std::optional<double> read = read_si_number(c.text);
    // Stops here on a refusal, because the next line dereferences the optional.
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*read, c.value) << c.text;
  }
}

TEST(SiNumber, RefusesAnythingElse) {
  // The number must fill the whole text, so even a space or line end refuses it. Prefix case
  // matters (k but not K), and 1e999 is refused rather than read as infinity.
  for (std::string_view text : {"", "-", ".", "k", "4.2V", "4,2", " 4", "4 ", "1e", "1e+", "3mm",
                                "3K", "0x10", "nan", "inf", "1e999", "--1", "1.2.3", "4.2\n"}) {
    EXPECT_FALSE(read_si_number(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace dialwise
