// Process identity, interlocked operations, arithmetic and string helpers, the reported version.
#include <gtest/gtest.h>

#include <thread>

#include "windows.h"

namespace {

class SystemTest : public ::testing::Test {
 protected:
  void TearDown() override { standin::set_reported_version(10, 0, 19045, VER_PLATFORM_WIN32_NT); }
};

TEST_F(SystemTest, ThreadIdsDifferBetweenThreads) {
  DWORD mine = GetCurrentThreadId();
  DWORD theirs = mine;
  std::thread([&] { theirs = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, theirs);
  EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST_F(SystemTest, InterlockedOperationsReturnTheDocumentedValues) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  int a = 0, b = 0;
  PVOID volatile p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &b), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(p, &b);
}

TEST_F(SystemTest, MulDivRoundsAndReportsOverflow) {
  EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
  EXPECT_EQ(MulDiv(10, 3, -4), -8);
  EXPECT_EQ(MulDiv(7, 1, 3), 2);
  EXPECT_EQ(MulDiv(0x40000000, 8, 2), -1);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFF);
}

TEST_F(SystemTest, WideStringHelpers) {
  EXPECT_EQ(lstrlenW(L"abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  WCHAR buf[4];
  EXPECT_EQ(lstrcpynW(buf, L"abcdef", 4), buf);
  EXPECT_STREQ(buf, L"abc");
  EXPECT_EQ(lstrcmpiW(L"Hello", L"hELLO"), 0);
  EXPECT_EQ(lstrcmpiW(L"\u00c9COLE", L"\u00e9cole"), 0);
  EXPECT_EQ(lstrcmpiW(L"\u0394", L"\u03b4"), 0);  // Greek delta
  EXPECT_LT(lstrcmpiW(L"apple", L"Banana"), 0);
  EXPECT_GT(lstrcmpiW(L"abc", L"AB"), 0);
  EXPECT_NE(lstrcmpW(L"a", L"A"), 0);
}

TEST_F(SystemTest, VersionNeedsTheStructureSize) {
  OSVERSIONINFOW info = {};
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

  standin::set_reported_version(6, 1, 7601, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOEXW ex = {};
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 7601u);
  EXPECT_EQ(GetVersion(), 0x1DB10106u);  // build in the high word, minor then major in the low
}

}  // namespace
