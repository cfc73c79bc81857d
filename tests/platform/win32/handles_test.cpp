// The small numbers that stand for Windows' pointer-sized handles.
#include "platform/win32/handles.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dialwise::platform::win32 {
namespace {

TEST(Win32HandleTable, HandlesAreTheSmallestFreeNumbersFromOne) {
  HandleTable<uintptr_t> table;
  const uintptr_t big = uintptr_t{1} << 40;  // a socket number far beyond 16 bits
  EXPECT_EQ(table.add(big), 1);
  EXPECT_EQ(table.add(big + 1), 2);
  EXPECT_EQ(table.add(big + 2), 3);
  EXPECT_EQ(table.find(2), big + 1);
  EXPECT_EQ(table.remove(2), big + 1);
  EXPECT_EQ(table.find(2), std::nullopt);
  EXPECT_EQ(table.add(big + 3), 2);  // the freed number comes back first
  EXPECT_EQ(table.in_use(), 3u);
}

TEST(Win32HandleTable, ZeroFreedAndForeignHandlesFindNothing) {
  HandleTable<uintptr_t> table;
  table.add(7);
  for (int handle : {0, -1, 2, 99, 40000}) {
    EXPECT_EQ(table.find(handle), std::nullopt) << handle;
    EXPECT_EQ(table.remove(handle), std::nullopt) << handle;
  }
  EXPECT_EQ(table.remove(1), uintptr_t{7});
  EXPECT_EQ(table.remove(1), std::nullopt);  // a second close finds nothing
  EXPECT_EQ(table.in_use(), 0u);
}

TEST(Win32HandleTable, EveryHandleFitsIn16BitsAndAFullTableGivesZero) {
  HandleTable<uintptr_t> table;
  for (int i = 1; i <= INT16_MAX; ++i) ASSERT_EQ(table.add(static_cast<uintptr_t>(i)), i);
  EXPECT_EQ(table.add(1), 0);
  table.remove(1000);
  EXPECT_EQ(table.add(5), 1000);
}

}  // namespace
}  // namespace dialwise::platform::win32
