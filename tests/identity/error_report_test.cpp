// The default error report and the identification trap.
#include "identity/error_report.h"

#include <gtest/gtest.h>

#include "base/app_state.h"
#include "identity/identity.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

// Drives raise_error() down its two routes. With the trap armed it only stores the number in
// APP.ERRCODE; otherwise it builds a box from the number, the program's base name, the context and
// error_text(), and the answer decides whether it returns or throws ProgramEnd. SetUp sets the
// path because the title carries that name, and TearDown disarms the trap so that it can't leak
// into the next test.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.process.exe = "/opt/meters/meter45"; }
  void TearDown() override { disarm_error_trap(); }
  testing::FakeServices fake;
  testing::ScopedFakeErrorBox box;
};

TEST_F(ErrorsTest, TrapStoresTheCodeAndAsksNobody) {
  arm_error_trap();
  raise_error(kFileNotFound, "opening COM9");
  EXPECT_EQ(APP.ERRCODE, 53);
  EXPECT_TRUE(box.box.titles.empty());
}

TEST_F(ErrorsTest, OutsideTheTrapYesContinuesAndNoEndsTheProgram) {
  // Answers are used in order: the first error gets Yes and returns, the second gets No and
  // throws.
  box.box.answers = {true, false};
  raise_error(kPermissionDenied, "creating meter45_20251022_110340.log");
  EXPECT_EQ(APP.ERRCODE, 0);
  ASSERT_EQ(box.box.titles.size(), 1u);
  EXPECT_EQ(box.box.titles[0], "Unhandled Error #70 - meter45");
  EXPECT_EQ(box.box.messages[0],
            "creating meter45_20251022_110340.log\nPermission denied\nContinue?");
  EXPECT_THROW(raise_error(kPathFileAccessError, "writing"), ProgramEnd);
}

TEST_F(ErrorsTest, EveryNumberTheProgramRaisesHasItsText) {
  const std::pair<int, const char*> table[] = {
      {5, "Illegal function call"}, {52, "Bad file name or number"}, {53, "File not found"},
      {68, "Device unavailable"},   {70, "Permission denied"},       {75, "Path/File access error"},
      {76, "Path not found"},       {258, "Invalid handle"},
  };
  for (const auto& [number, text] : table) EXPECT_STREQ(error_text(number), text) << number;
}

}  // namespace
}  // namespace dialwise

namespace dialwise {
namespace {

// Title and text reach the box as given, without an error number or "Continue?".
TEST(ErrorMessage, TheStartErrorBoxHasOneButton) {
  testing::ScopedFakeErrorBox box;
  show_error_message("meter45", "Cannot find dynamic library file");
  ASSERT_EQ(box.box.messages.size(), 1u);
  EXPECT_EQ(box.box.titles[0], "meter45");
  EXPECT_EQ(box.box.messages[0], "Cannot find dynamic library file");
}

}  // namespace
}  // namespace dialwise
