// Code page 437 to Unicode and UTF-8.
#include "base/cp437.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

TEST(Cp437, BytesTheProgramShows) {
  const std::pair<unsigned char, char32_t> table[] = {
      // clang-format off
      {0, U' '},       {1, U'\u263A'},  {31, U'\u25BC'}, {32, U' '},      {'A', U'A'},
      {126, U'~'},     {127, U'\u2302'}, {128, U'\u00C7'}, {176, U'\u2591'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {230, U'\u00B5'}, {234, U'\u03A9'}, {248, U'\u00B0'}, {255, U'\u00A0'},
      // clang-format on
  };
  // The cast prints the failing byte as a number, since many of these bytes are unreadable as
  // characters.
  for (const auto& [byte, cp] : table) EXPECT_EQ(cp437_to_unicode(byte), cp) << int(byte);
}

TEST(Cp437, Utf8OfAReadingTitle) {
  // The literal is split after \xE6 because a hex escape takes every hex digit that follows, and
  // the A would become part of it.
  EXPECT_EQ(cp437_to_utf8("+10.000k\xEA / +100.00\xE6"
                          "A"),
            "+10.000k\xCE\xA9 / +100.00\xC2\xB5"
            "A");
  EXPECT_EQ(cp437_to_utf8(std::string("\x7F\x01", 2)), "\xE2\x8C\x82\xE2\x98\xBA");
}

}  // namespace
}  // namespace dialwise
