// The shared records start empty and zero; CRLF holds two zero bytes until set.
#include "base/app_state.h"

#include <gtest/gtest.h>

#include "base/program_state.h"

namespace dialwise {
namespace {

TEST(AppState, StartValues) {
  // These records are globals that outlive a single test, so they are reset first; otherwise
  // values set by an earlier test in the same process could show up here.
  reset_program_state();
  for (const std::string* text : {&APP.PATH, &APP.IDENT, &APP.PORT, &APP.TITLE, &APP.VAL1,
                                  &APP.UNIT1, &APP.MODE1, &APP.VAL2, &APP.UNIT2, &APP.MODE2}) {
    EXPECT_TRUE(text->empty());
  }
  EXPECT_EQ(APP.LOGGING, 0);
  EXPECT_EQ(APP.ROWS, 0);
  EXPECT_EQ(APP.ERRCODE, 0);
  EXPECT_EQ(APP.WEBPORT, 0);
  EXPECT_EQ(APP.WEBHOST, 0);
  EXPECT_EQ(FNT.VAL1FONT, 0);
  EXPECT_EQ(FNT.UNIT2Y, 0);
  // The count-and-fill constructor is needed because a plain "\0\0" literal would end at its first
  // zero byte and compare as an empty string.
  EXPECT_EQ(CRLF, std::string(2, '\0'));
  EXPECT_EQ(DEVELOPMENT, 0);
}

TEST(AppState, FieldWidths) {
  // Checked while compiling, so a changed field width stops the build.
  static_assert(sizeof(APP.LOGGING) == 1 && sizeof(DEVELOPMENT) == 1);
  static_assert(sizeof(APP.ROWS) == 2 && sizeof(APP.WEBPORT) == 2 && sizeof(APP.WEBHOST) == 2);
  static_assert(sizeof(APP.ERRCODE) == 2);
  static_assert(sizeof(FNT.VAL1FONT) == 4 && sizeof(FNT.VAL1X) == 2 && sizeof(FNT.UNIT2Y) == 2);
  SUCCEED();
}

}  // namespace
}  // namespace dialwise
