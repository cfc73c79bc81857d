// The program's base name and directory come from its own executable file.
#include <gtest/gtest.h>
#include "tests/support/fake_services.h"

#include "base/app_state.h"
#include "identity/identity.h"

namespace dialwise {
namespace {

// Checks how APPNAME() splits the executable's path into the base name it returns and the
// directory it leaves in APP.PATH. The first answer is cached, so a test sets process.exe before
// its first call.
struct NameCase {
  const char* exe;
  const char* name;
  const char* path;
};

TEST(AppName, BaseNameAndDirectory) {
  const NameCase cases[] = {
      {"/opt/meters/meter45.exe", "meter45", "/opt/meters/"},
      {"/usr/lib/dialwise/dialwise", "dialwise", "/usr/lib/dialwise/"},
      {"/home/u/my.meter.bin", "my.meter", "/home/u/"},
      {"/home/u/a.b", "a.b", "/home/u/"},  // only a dot and three characters is an extension
      {"meter", "meter", ""},
  };
  for (const auto& c : cases) {
    // A new fake for each case makes APPNAME() look again; a name cached from the first row would
    // fail the second.
    testing::FakeServices fake;
    fake.process.exe = c.exe;
    EXPECT_EQ(APPNAME(), c.name) << c.exe;
    EXPECT_EQ(APP.PATH, c.path) << c.exe;
  }
}

TEST(AppName, FirstCallIsCachedAndKeepsTheDirectory) {
  testing::FakeServices fake;
  fake.process.exe = "/opt/meters/meter45";
  EXPECT_EQ(APPNAME(), "meter45");
  // Looking again would give "other", so the old name proves the cache.
  fake.process.exe = "/elsewhere/other";
  APP.PATH = "/opt/meters/";
  EXPECT_EQ(APPNAME(), "meter45");
  EXPECT_EQ(APP.PATH, "/opt/meters/");
}

TEST(AppName, UnknownExecutablePathFallsBackToTheProductName) {
  testing::FakeServices fake;
  fake.process.exe = "";
  EXPECT_EQ(APPNAME(), "dialwise");
  EXPECT_EQ(APP.PATH, "");
}

}  // namespace
}  // namespace dialwise
