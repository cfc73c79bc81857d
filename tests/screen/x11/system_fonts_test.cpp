// fontconfig finds a monospace font file on this machine.
#include "screen/x11/system_fonts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dialwise {
namespace {

TEST(SystemFonts, MonospaceIsARealFile) {
  const std::string file = fontconfig_match_file("monospace");
  ASSERT_FALSE(file.empty());
  struct stat info {};
  EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
  EXPECT_TRUE(S_ISREG(info.st_mode)) << file;
}

}  // namespace
}  // namespace dialwise
