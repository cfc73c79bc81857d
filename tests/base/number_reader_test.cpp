// The number reader takes the number at the start of a text (sign, digits, point,
// exponent, or a base prefix) and stops at the first character that cannot continue
// it; the option number search finds the first positive value in a word. Neither
// depends on the user's locale.
#include "base/number_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>

namespace dialwise {
namespace {

struct ReadCase {
  const char* text;
  double value;
};

const ReadCase kReadCases[] = {
    // clang-format off
    {"", 0},
    {"8080", 8080},
    {"007", 7},
    {"+5", 5},
    {"-80", -80},
    {"2.5", 2.5},
    {".5", 0.5},
    {"5.", 5},
    {"3.4.5", 3.4},         // a second point cannot continue the number
    {"1,5", 1},             // nor can a comma, whatever the locale says
    {"12AB", 12},
    {"1 2", 1},             // spaces are not skipped
    {"\t5", 0},
    {".", 0},
    {"-.", 0},
    {"-", 0},
    {"--5", 0},
    {"+-5", 0},
    {"E5", 0},              // an exponent needs a number before it
    {".E5", 0},
    {"1E", 1},              // an exponent letter without digits adds nothing
    {"1E+", 1},
    {"1E-", 1},
    {"8E3", 8000},
    {"8e3", 8000},
    {"8D3", 8000},
    {"8d3", 8000},
    {"8F3", 8000},
    {"8E+2", 800},
    {"8E-1", 0.8},
    {"1.5E2X", 150},
    {"0.000001E6", 1},
    {"123456789012345678901234567890", 1.2345678901234568e29},
    {"1E-400", 0},
    {"&H1F90", 8080},
    {"&h1f90", 8080},
    {"&HFFFF", 65535},
    {"&H1G", 1},
    {"&O17620", 8080},
    {"&o17", 15},
    {"&O18", 1},
    {"&B1111110010000", 8080},
    {"&B1012", 5},
    {"&H", 0},              // a base prefix without digits is 0
    {"&HG", 0},
    {"&O9", 0},
    {"&B2", 0},
    {"&X10", 0},            // an unknown prefix is no number
    {"&", 0},
    {"&17", 0},
    {"-&H10", 0},           // a sign cannot precede a base prefix
    // clang-format on
};

void expect_read_cases() {
  for (const ReadCase& c : kReadCases) {
    EXPECT_DOUBLE_EQ(read_number(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(read_number("1E400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_number("-1E999999999999999999"), -std::numeric_limits<double>::infinity());
}

TEST(NumberReader, ReadsTheNumberAtTheStart) { expect_read_cases(); }

struct IntegerCase {
  double value;
  int16_t integer;
};

TEST(NumberReader, RoundsHalvesToEvenAndKeepsTheLow16Bits) {
  const IntegerCase cases[] = {
      // clang-format off
      {0, 0},
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {2.4999, 2},
      {2.5001, 3},
      {8080, 8080},
      {32767, 32767},
      {32768, -32768},
      {40000, -25536},
      {65536, 0},
      {65537, 1},
      {99999, -31073},
      {-80, -80},
      {8081.4999999, 8082},          // single precision first: 8081.5, then to even
      {16777217, 0},                 // single precision holds 16777216 = 0x1000000
      {2147483520, -128},            // the largest single below 2^31 is still in range
      {2147483647, 0},               // becomes 2^31 in single precision: out of range
      {4294975488.0, 0},             // 2^32 + 8192: out of range, not wrapped to 8192
      {-2147483904.0, 0},
      {1e10, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1e300, 0},
      // clang-format on
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(to_option_integer(c.value), c.integer) << c.value;
  }
}

struct OptionCase {
  const char* word;
  int16_t number;
};

const OptionCase kOptionCases[] = {
    // clang-format off
    {"-PORT8080", 8080},
    {"-P8080", 8080},
    {"/P8080", 8080},
    {"-PORT-80", 80},
    {"-PORT40000", 0},          // -25536, then 0000, 000, 00, 0: nothing positive
    {"-PORT99999", 9999},       // 99999 wraps to -31073; the tail 9999 is taken
    {"-P&H1F90", 8080},
    {"-P&O17620", 8080},
    {"-P&B1111110010000", 8080},
    {"-P&HFFFF", 0},            // 65535 wraps to -1, and FFFF alone is no number
    {"-P8E3", 8000},
    {"-P8D3", 8000},
    {"-P8F3", 8000},
    {"-P1E10", 10},             // 1E10 is out of range; the tail 10 is taken
    {"-P-0.4", 4},              // -0.4 and 0.4 round to 0, then .4 to 0, then 4
    {"-P0.6", 1},
    {"-ROWS2.5", 2},
    {"-ROWS3.5", 4},
    {"-ROWS20", 20},
    {"-P0", 0},
    {"-PORT", 0},
    {"-PX", 0},
    {"-P", 0},
    {"-", 0},
    {"", 0},
    {"-88080", 8080},           // the search starts at the third character
    // clang-format on
};

void expect_option_cases() {
  for (const OptionCase& c : kOptionCases) {
    EXPECT_EQ(find_option_number(c.word), c.number) << c.word;
  }
}

TEST(NumberReader, OptionNumberIsTheFirstPositiveValueAfterTheLetter) { expect_option_cases(); }

// Installs a locale for the life of a scope, for the C library and for C++ streams.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    saved_ = std::setlocale(LC_ALL, nullptr);
    installed_ = std::setlocale(LC_ALL, name) != nullptr;
    if (installed_) saved_global_ = std::locale::global(std::locale(name));
  }
  ~ScopedLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    if (installed_) std::locale::global(saved_global_);
  }
  bool installed() const { return installed_; }

 private:
  std::string saved_;
  std::locale saved_global_;
  bool installed_ = false;
};

TEST(NumberReader, SameResultsUnderALocaleWithADecimalComma) {
  ScopedLocale german("de_DE.UTF-8");
  if (!german.installed())
    GTEST_SKIP() << "locale de_DE.UTF-8 is not available (scripts/setup --tests makes it)";
  // The locale really is in force: the C library now stops "2.5" at the point.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ASSERT_EQ(std::strtod("2.5", nullptr), 2.0);

  expect_read_cases();
  expect_option_cases();
}

}  // namespace
}  // namespace dialwise
