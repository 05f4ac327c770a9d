// Global memory: fixed and moveable blocks, locking, reallocation and the failure values.
#include <gtest/gtest.h>

#include <cstring>

#include "windows.h"

namespace {

// Empty fixture: the tests share no state, and each one allocates and frees its own blocks.
class GlobalMemoryTest : public ::testing::Test {};

TEST_F(GlobalMemoryTest, FixedBlockHandleIsItsAddress) {
  // GPTR asks for a fixed, zero-filled block, so the test expects the handle to be the data
  // address itself and all 16 bytes to read as zero.
  HGLOBAL h = GlobalAlloc(GPTR, 16);
  ASSERT_NE(h, nullptr);
  void* p = GlobalLock(h);
  EXPECT_EQ(p, h);
  EXPECT_EQ(GlobalSize(h), 16u);
  const unsigned char zero[16] = {};
  EXPECT_EQ(std::memcmp(p, zero, 16), 0);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemoryTest, MoveableBlockCountsLocks) {
  // GHND asks for a moveable, zero-filled block, so the locked address differs from the handle.
  // Each GlobalLock adds one to the lock count that GlobalFlags reports under GMEM_LOCKCOUNT.
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_NE(h, nullptr);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, h);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  // GlobalHandle maps the data address back to the handle it came from.
  EXPECT_EQ(GlobalHandle(p), h);

  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // Seeding a nonzero error shows that the unlock which brings the count to zero returns FALSE and
  // clears the error to NO_ERROR. Only a further unlock reports ERROR_NOT_LOCKED.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemoryTest, ReallocMovesOnlyWhenAllowed) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(h), "abc", 4);
  // Locked moveable memory cannot grow by moving.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
  // The failed realloc leaves the block as it was, still 4 bytes and still holding "abc".
  EXPECT_EQ(GlobalSize(h), 4u);
  GlobalUnlock(h);
  // Once the block is unlocked it may move to grow to 1 MiB. GMEM_ZEROINIT zeroes the added bytes,
  // so the last byte reads 0 while "abc" and its terminator survive.
  HGLOBAL grown = GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT);
  EXPECT_EQ(grown, h);  // the handle survives the move
  EXPECT_EQ(GlobalSize(h), size_t(1) << 20);
  char* p = static_cast<char*>(GlobalLock(h));
  EXPECT_STREQ(p, "abc");
  EXPECT_EQ(p[(1 << 20) - 1], 0);
  GlobalUnlock(h);
  GlobalFree(h);

  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
  SetLastError(0);
  // A fixed block grown without GMEM_MOVEABLE may not move, so asking for 1 MiB fails with
  // ERROR_NOT_ENOUGH_MEMORY.
  EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // Shrinking never needs a move.
  EXPECT_EQ(GlobalReAlloc(fixed, 2, 0), fixed);
  EXPECT_EQ(GlobalSize(fixed), 2u);
  // GMEM_MOVEABLE lets the fixed block move to a new address. The returned handle replaces fixed,
  // which is not used again.
  HGLOBAL moved = GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalLock(moved), moved);  // still fixed: handle and address agree
  EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST_F(GlobalMemoryTest, InvalidHandlesFailWithoutCrashing) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_EQ(GlobalFree(h), nullptr);
  SetLastError(0);
  // The handle is already freed, so a second GlobalFree fails by returning the handle itself and
  // sets ERROR_INVALID_HANDLE.
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  int local = 0;
  // A stack address was never allocated, so each call below returns its failure value: size 0,
  // FALSE, null, or GMEM_INVALID_HANDLE.
  HGLOBAL bogus = &local;
  EXPECT_EQ(GlobalSize(bogus), 0u);
  EXPECT_FALSE(GlobalUnlock(bogus));
  EXPECT_EQ(GlobalReAlloc(bogus, 8, 0), nullptr);
  EXPECT_EQ(GlobalFlags(bogus), static_cast<UINT>(GMEM_INVALID_HANDLE));
  EXPECT_EQ(GlobalHandle(&local), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(GlobalMemoryTest, LocalMemoryAliasesGlobal) {
  // LPTR is the fixed, zero-filled local form. The Global functions accept the local handle, and
  // LocalFree follows the same rule of null on success and the handle on failure.
  HLOCAL h = LocalAlloc(LPTR, 3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 3u);
  EXPECT_EQ(LocalFree(h), nullptr);
  EXPECT_EQ(LocalFree(h), h);
}

}  // namespace
